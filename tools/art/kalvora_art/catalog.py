"""The list of every file the generator writes.

Each entry names its path under the generated assets root (the game loads
them by that path, "Cards\\Heart_Ace" being Cards/Heart_Ace.png), its kind for
the manifest, and the function that draws or synthesises it. The build reads
this list to know the generator's outputs, so only this module decides what
exists; the drawing modules decide how it looks.
"""

from collections import namedtuple

from . import ads, gifts, speech, spin

Entry = namedtuple("Entry", "path kind module function args")

# Suit and rank enumeration names, in enumeration order.
SUITS = ("Club", "Diamond", "Heart", "Spade")
RANKS = ("Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine", "Ten",
         "Jack", "Queen", "King", "Ace")
CHIP_COUNT = 6
AVATARS_PER_GENDER = 5
DEALERS = ("Asha", "Ravi", "Meera")
DEALER_FRAMES = ("Idle", "Blink", "Talk", "Clap")


def entries():
    out = []
    for suit in SUITS:
        for rank in RANKS:
            out.append(Entry(f"Cards/{suit}_{rank}.png", "card", "cards", "face", (suit, rank)))
            out.append(Entry(f"CardsContrast/{suit}_{rank}.png", "card", "cards", "contrast_face",
                             (suit, rank)))
    out.append(Entry("Cards/Close.png", "card", "cards", "back", ()))
    out.append(Entry("Cards/JokerFrame.png", "card", "cards", "joker_frame", ()))

    for i in range(CHIP_COUNT):
        out.append(Entry(f"Chips/Chip_{i + 1}.png", "chip", "chips", "chip", (i,)))
    for name, function in (("GoldCoin", "gold_coin"), ("SilverCoin", "silver_coin"),
                           ("Diamond", "diamond"), ("Spin", "spin")):
        out.append(Entry(f"Icons/{name}.png", "icon", "chips", function, ()))

    for colour in ("Green", "Red", "Blue", "Grey", "Facebook", "White", "Black"):
        out.append(Entry(f"UI/Button_{colour}.png", "ui", "ui", "button", (colour,)))
    for name, function in (("Panel", "panel"), ("Popup", "popup"), ("Toast", "toast"), ("Field", "field"),
                           ("SeatFrame", "seat_frame"), ("TurnRing", "turn_ring"),
                           ("Dealer", "dealer_button"), ("Crown", "crown")):
        out.append(Entry(f"UI/{name}.png", "ui", "ui", function, ()))

    for name in ("Gold", "Silver", "Brown"):
        out.append(Entry(f"Leaderboard/Medal_{name}.png", "ui", "notices", "medal", (name,)))
    for name, online in (("Online", True), ("Offline", False)):
        out.append(Entry(f"Leaderboard/{name}.png", "ui", "notices", "dot", (online,)))
    out.append(Entry("News/Offer.png", "ui", "notices", "offer", ()))

    for name in ("Blind", "Chaal", "Seen", "Pack", "Show", "SShow", "Win", "Accept", "Decline"):
        out.append(Entry(f"Badges/{name}.png", "ui", "table", "badge", (name,)))
    for name in ("Blind", "Chaal", "Seen", "Pack", "Show", "SShow"):
        out.append(Entry(f"Badges/{name}_Icon.png", "ui", "table", "icon", (name,)))
    for name, function in (("ChatBubble", "chat_bubble"), ("GiftBadge", "gift_badge"),
                           ("EmptySeat", "empty_seat")):
        out.append(Entry(f"UI/{name}.png", "ui", "table", function, ()))

    for name, function in (("PushToTalk", "push_to_talk"), ("PushToTalkRing", "fill_ring"),
                           ("SpeakerOn", "speaker_on"), ("SpeakerOff", "speaker_off"),
                           ("Speaking", "speaking")):
        out.append(Entry(f"UI/Voice_{name}.png", "ui", "voice", function, ()))

    for name in DEALERS:
        for which in DEALER_FRAMES:
            out.append(Entry(f"Dealer/{name}_{which}.png", "ui", "dealer", "frame", (name, which)))
        out.append(Entry(f"Dealer/{name}_Face.png", "ui", "dealer", "face", (name,)))
    out.append(Entry("Dealer/Kiss.png", "ui", "dealer", "kiss", ()))

    for n in range(1, 7):
        out.append(Entry(f"Table/Count_{n}.png", "ui", "table", "count_number", (n,)))

    # The game names avatars "Gender/<g>/<i>": g is the player's gender code
    # (1 male, 0 female) and i counts from 0. The drawing code numbers its
    # looks 1 (male) and 2 (female), 1..5.
    for gender, code in ((1, 1), (2, 0)):
        for index in range(1, AVATARS_PER_GENDER + 1):
            out.append(Entry(f"Gender/{code}/{index - 1}.png", "avatar", "avatars", "avatar",
                             (gender, index)))

    for name, *_ in gifts.GIFTS:
        out.append(Entry(f"Gifts/{name}/Icon.png", "gift", "gifts", "icon", (name,)))
        for i in range(gifts.FRAMES):
            out.append(Entry(f"Gifts/{name}/Play_{i}.png", "gift", "gifts", "frame", (name, i)))
        if name in gifts.OVERLAYS:
            out.append(Entry(f"Gifts/{name}/Overlay.png", "gift", "gifts", "overlay", (name,)))
    out.append(Entry("Spin/Wheel.png", "ui", "spin", "wheel", ()))
    out.append(Entry("Spin/Pointer.png", "ui", "spin", "pointer", ()))
    out.append(Entry("Spin/Shine.png", "ui", "spin", "shine", ()))
    out.append(Entry("Spin/Light_Off.png", "ui", "spin", "bulb", ("Club", None)))
    for suit in spin.SUIT_LIGHTS:
        for level in range(spin.LEVELS):
            out.append(Entry(f"Spin/Light_{suit}_{level}.png", "ui", "spin", "bulb", (suit, level)))
    out.append(Entry("Spin/Free.png", "ui", "spin", "free_badge", ()))
    out.append(Entry("Spin/Ad.png", "ui", "spin", "ad_badge", ()))
    out.append(Entry("Spin/Win.png", "ui", "spin", "win_banner", ()))
    for name in ads.ADS:
        for i in range(ads.FRAMES):
            out.append(Entry(f"Ads/House/{name}/Frame_{i}.png", "ad", "ads", "frame", (name, i)))
    out.append(Entry("Table/Background.png", "background", "backgrounds", "table", ()))
    out.append(Entry("Lobby/Background.png", "background", "backgrounds", "lobby", ()))

    for name, function in (("Click", "click"), ("Chip", "chip"), ("Deal", "deal"),
                           ("Shuffle", "shuffle"), ("CardSeen", "card_seen"), ("Pack", "pack"),
                           ("Turn", "turn"), ("Tick", "clock_tick"), ("Win", "win"),
                           ("FullPot", "full_pot"), ("SpinWheel", "spin_wheel"), ("Count", "count_step"), ("CountLast", "count_last")):
        out.append(Entry(f"Sounds/{name}.wav", "sound", "sounds", function, ()))
    out.append(Entry("Sounds/BGMusic.wav", "music", "sounds", "bg_music", ()))

    for code, name, index, text in speech.remarks():
        out.append(Entry(f"Dealer/Voice/{code}/{name}_{index}.wav", "speech", "speech", "speak",
                         (code, text)))
    for voice, where, text in speech.quick_messages():
        out.append(Entry(f"{where}.wav", "speech", "speech", "speak", (voice, text)))
    for code, where, text in speech.family_tutorial():
        out.append(Entry(f"{where}.wav", "speech", "speech", "speak", (code, text)))
    return out
