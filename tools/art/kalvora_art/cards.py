"""Playing cards: 52 faces, the back and the wild-card frame.

Faces are portrait 240 x 336 with rounded corners. Number cards carry the
traditional pip layouts, the ace one large suit, and the court cards a
double-ended half figure drawn from simple shapes.
"""

from . import svg

WIDTH = 240
HEIGHT = 336
RADIUS = 16

RANKS = (
    ("Two", "2"), ("Three", "3"), ("Four", "4"), ("Five", "5"), ("Six", "6"),
    ("Seven", "7"), ("Eight", "8"), ("Nine", "9"), ("Ten", "10"),
    ("Jack", "J"), ("Queen", "Q"), ("King", "K"), ("Ace", "A"),
)

# The frame is drawn 1.25 times the card's size around it, so the card sits
# in its middle with these margins.
FRAME_WIDTH = WIDTH * 5 // 4
FRAME_HEIGHT = HEIGHT * 5 // 4

_L, _C, _R = 76, 120, 164
_TOP, _BOTTOM = 72, 264

# Pip positions per rank: (column x, row fraction from top to bottom).
_PIPS = {
    2: [(_C, 0), (_C, 1)],
    3: [(_C, 0), (_C, 0.5), (_C, 1)],
    4: [(_L, 0), (_R, 0), (_L, 1), (_R, 1)],
    5: [(_L, 0), (_R, 0), (_C, 0.5), (_L, 1), (_R, 1)],
    6: [(_L, 0), (_R, 0), (_L, 0.5), (_R, 0.5), (_L, 1), (_R, 1)],
    7: [(_L, 0), (_R, 0), (_C, 0.25), (_L, 0.5), (_R, 0.5), (_L, 1), (_R, 1)],
    8: [(_L, 0), (_R, 0), (_C, 0.25), (_L, 0.5), (_R, 0.5), (_C, 0.75), (_L, 1), (_R, 1)],
    9: [(_L, 0), (_R, 0), (_L, 1 / 3), (_R, 1 / 3), (_C, 0.5),
        (_L, 2 / 3), (_R, 2 / 3), (_L, 1), (_R, 1)],
    10: [(_L, 0), (_R, 0), (_C, 1 / 6), (_L, 1 / 3), (_R, 1 / 3),
         (_L, 2 / 3), (_R, 2 / 3), (_C, 5 / 6), (_L, 1), (_R, 1)],
}


def _card_base(fill_id):
    defs = svg.linear(fill_id, [(0, "#ffffff"), (1, "#f3efe6")])
    body = (
        f'<rect x="1" y="1" width="{WIDTH - 2}" height="{HEIGHT - 2}" rx="{RADIUS}" '
        f'fill="url(#{fill_id})" stroke="#bdb5a6" stroke-width="1.5"/>'
    )
    return defs, body


def _index(label, suit):
    """Rank and suit in the top-left corner, repeated upside down bottom-right."""
    colour = svg.suit_colour(suit)
    if len(label) > 1:
        rank = (
            f'<g transform="translate(26,46) scale(0.74,1)">'
            + svg.text(0, 0, label, 35, colour, extra='letter-spacing="-3"')
            + "</g>"
        )
    else:
        rank = svg.text(25, 47, label, 38, colour)
    mark = rank + svg.suit(suit, 25, 70, 24)
    return mark + f'<g transform="rotate(180 {WIDTH / 2} {HEIGHT / 2})">{mark}</g>'


def _pips(suit, count):
    size = 40 if count >= 9 else 46
    out = []
    for x, f in _PIPS[count]:
        y = _TOP + (_BOTTOM - _TOP) * f
        out.append(svg.suit(suit, x, y, size, rotate=180 if f > 0.5 else 0))
    return "".join(out)


def _ace(suit):
    colour = svg.suit_colour(suit)
    out = []
    if suit == "Spade":
        # The ace of spades traditionally carries the deck's ornament.
        out.append(
            f'<circle cx="120" cy="168" r="74" fill="none" stroke="{svg.GOLD}" stroke-width="3"/>'
            f'<circle cx="120" cy="168" r="66" fill="none" stroke="{colour}" stroke-width="1.5"/>'
        )
        for i in range(16):
            out.append(
                f'<circle cx="120" cy="{168 - 70}" r="2.6" fill="{svg.GOLD}" '
                f'transform="rotate({i * 22.5} 120 168)"/>'
            )
        out.append(svg.suit(suit, 120, 168, 104))
    else:
        out.append(svg.suit(suit, 120, 168, 120))
    return "".join(out)


# Court figures are drawn in the half frame's own coordinates: 144 wide, 134
# tall, the cut at the bottom edge. Palettes per suit keep the twelve
# figures apart while red suits stay red and black suits stay dark.
_ROBES = {
    "Heart": ("#c8102e", "#23408e"),
    "Diamond": ("#d8541e", "#23408e"),
    "Club": ("#23408e", "#c8102e"),
    "Spade": ("#2a2e3a", "#c8102e"),
}
_SKIN = "#f2c7a0"
_SKIN_SHADE = "#e0aa80"


def _robe(main, accent):
    return (
        f'<path d="M6,134 L6,120 C8,102 28,93 50,90 L94,90 C116,93 136,102 138,120 L138,134 Z" '
        f'fill="{main}"/>'
        # Shoulder bands and a central panel in the accent colour with gold trim.
        f'<path d="M56,90 L88,90 L84,134 L60,134 Z" fill="{accent}"/>'
        f'<path d="M56,90 L88,90 L84,134 L60,134 Z" fill="none" stroke="{svg.GOLD}" stroke-width="3"/>'
        f'<path d="M14,116 C24,104 38,98 52,96" fill="none" stroke="{svg.GOLD}" stroke-width="4"/>'
        f'<path d="M130,116 C120,104 106,98 92,96" fill="none" stroke="{svg.GOLD}" stroke-width="4"/>'
        + "".join(
            f'<circle cx="{x}" cy="{y}" r="2.2" fill="{svg.GOLD}"/>'
            for x, y in ((20, 126), (32, 122), (112, 122), (124, 126), (44, 128), (100, 128))
        )
        # Folds give the cloth some depth.
        + "".join(
            f'<path d="M{x},{y0} C{x + d},{y0 + 14} {x + d},{y0 + 26} {x + d * 1.5},134" fill="none" '
            f'stroke="#000000" stroke-opacity="0.18" stroke-width="2"/>'
            for x, y0, d in ((40, 100, -4), (30, 106, -5), (104, 100, 4), (114, 106, 5))
        )
    )


def _ermine(y=88):
    """White fur collar with black tail marks, worn by the king."""
    marks = "".join(
        f'<path d="M{x},{y + 6} l-2,5 l2,-1.5 l2,1.5 Z" fill="#1a1a1a"/>'
        for x in (26, 40, 54, 90, 104, 118)
    )
    return (
        f'<path d="M14,106 C24,92 40,86 58,86 L86,86 C104,86 120,92 130,106 C118,100 104,96 86,96 '
        f'L58,96 C40,96 26,100 14,106 Z" fill="#fbf8f2" stroke="#d8d2c6" stroke-width="1"/>' + marks
    )


def _hand(x, y):
    return (
        f'<ellipse cx="{x}" cy="{y}" rx="7" ry="6" fill="{_SKIN}" stroke="{_SKIN_SHADE}" '
        f'stroke-width="1.2"/>'
    )


def _face(eyes_y=62, lashes=False, lips="#b8434a"):
    out = [
        f'<rect x="64" y="78" width="16" height="16" fill="{_SKIN_SHADE}"/>',
        f'<ellipse cx="53" cy="62" rx="4" ry="6" fill="{_SKIN_SHADE}"/>',
        f'<ellipse cx="91" cy="62" rx="4" ry="6" fill="{_SKIN_SHADE}"/>',
        f'<ellipse cx="72" cy="62" rx="19" ry="22" fill="{_SKIN}"/>',
        f'<ellipse cx="65" cy="{eyes_y}" rx="2.4" ry="3" fill="#2a1d16"/>',
        f'<ellipse cx="79" cy="{eyes_y}" rx="2.4" ry="3" fill="#2a1d16"/>',
        f'<path d="M60,{eyes_y - 7} Q65,{eyes_y - 10} 69,{eyes_y - 7}" fill="none" stroke="#5a3a22" '
        f'stroke-width="1.8" stroke-linecap="round"/>',
        f'<path d="M75,{eyes_y - 7} Q79,{eyes_y - 10} 84,{eyes_y - 7}" fill="none" stroke="#5a3a22" '
        f'stroke-width="1.8" stroke-linecap="round"/>',
        f'<path d="M72,{eyes_y + 2} L70,{eyes_y + 10} L73,{eyes_y + 10}" fill="none" '
        f'stroke="{_SKIN_SHADE}" stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round"/>',
        f'<path d="M66,{eyes_y + 15} Q72,{eyes_y + 19} 78,{eyes_y + 15}" fill="none" stroke="{lips}" '
        f'stroke-width="2.4" stroke-linecap="round"/>',
        f'<circle cx="60" cy="{eyes_y + 10}" r="3.5" fill="#ec9a8a" opacity="0.45"/>',
        f'<circle cx="84" cy="{eyes_y + 10}" r="3.5" fill="#ec9a8a" opacity="0.45"/>',
    ]
    if lashes:
        out.append(
            f'<path d="M61.5,{eyes_y - 3} L60,{eyes_y - 5} M82.5,{eyes_y - 3} L84,{eyes_y - 5}" '
            f'stroke="#2a1d16" stroke-width="1.4" stroke-linecap="round"/>'
        )
    return "".join(out)


def _emblem(suit):
    """The suit worn on the chest."""
    return (
        f'<circle cx="72" cy="118" r="11" fill="#fbf6ea" stroke="{svg.GOLD}" stroke-width="2"/>'
        + svg.suit(suit, 72, 118, 13)
    )


def _king(suit):
    main, accent = _ROBES[suit]
    return (
        _robe(main, accent)
        # Sceptre held at his side.
        + f'<line x1="122" y1="134" x2="122" y2="52" stroke="{svg.GOLD_DARK}" stroke-width="5" '
        f'stroke-linecap="round"/><circle cx="122" cy="48" r="7" fill="{svg.GOLD}" '
        f'stroke="{svg.GOLD_DARK}" stroke-width="2"/>'
        + f'<path d="M50,56 C48,40 58,34 72,34 C86,34 96,40 94,56 L90,64 L54,64 Z" fill="#d9d4cc"/>'
        + _ermine()
        + _hand(122, 106)
        + _face()
        # Full white beard and moustache.
        + '<path d="M53,66 C54,88 64,100 72,102 C80,100 90,88 91,66 C86,76 80,79 72,79 '
        'C64,79 58,76 53,66 Z" fill="#ebe7df" stroke="#c9c3b8" stroke-width="1.2"/>'
        + '<path d="M62,75 C66,71 70,72 72,74 C74,72 78,71 82,75 C78,77 74,77 72,76 '
        'C70,77 66,77 62,75 Z" fill="#d9d4cc"/>'
        # Crown with three points and jewels.
        + f'<path d="M48,44 L48,20 L58,32 L65,12 L72,30 L79,12 L86,32 L96,20 L96,44 Z" '
        f'fill="{svg.GOLD}" stroke="{svg.GOLD_DARK}" stroke-width="2" stroke-linejoin="round"/>'
        + f'<rect x="47" y="38" width="50" height="8" rx="2" fill="{svg.GOLD_DARK}"/>'
        + f'<circle cx="72" cy="42" r="3.2" fill="{accent}"/>'
        + f'<circle cx="58" cy="42" r="2.4" fill="#ffffff"/><circle cx="86" cy="42" r="2.4" fill="#ffffff"/>'
        + f'<circle cx="65" cy="12" r="3" fill="{svg.GOLD}"/><circle cx="79" cy="12" r="3" fill="{svg.GOLD}"/>'
        + svg.suit(suit, 22, 24, 22)
        + _emblem(suit)
    )


def _queen(suit):
    main, accent = _ROBES[suit]
    hair = "#7a4a22"
    return (
        # Long hair falls behind the shoulders.
        f'<path d="M48,60 C44,88 40,104 36,118 L58,112 L58,60 Z M96,60 C100,88 104,104 108,118 '
        f'L86,112 L86,60 Z" fill="{hair}"/>'
        + _robe(main, accent)
        + f'<path d="M60,90 Q72,104 84,90" fill="none" stroke="#ffffff" stroke-width="3"/>'
        + _face(lashes=True, lips="#c8102e")
        + f'<path d="M51,64 C48,40 60,34 72,34 C84,34 96,40 93,64 C90,52 82,44 72,44 '
        f'C62,44 54,52 51,64 Z" fill="{hair}"/>'
        # Tiara with rounded points.
        + f'<path d="M52,40 C56,28 60,30 62,36 C64,24 70,20 72,20 C74,20 80,24 82,36 C84,30 88,28 92,40 '
        f'C84,36 60,36 52,40 Z" fill="{svg.GOLD}" stroke="{svg.GOLD_DARK}" stroke-width="1.6"/>'
        + f'<circle cx="72" cy="28" r="3" fill="{accent}"/>'
        + f'<circle cx="53" cy="72" r="2.6" fill="{svg.GOLD}"/><circle cx="91" cy="72" r="2.6" fill="{svg.GOLD}"/>'
        # A flower held up in her hand.
        + f'<path d="M118,134 C118,110 120,86 124,66" fill="none" stroke="#3f7d3a" stroke-width="3"/>'
        + f'<ellipse cx="114" cy="96" rx="7" ry="3.5" fill="#4f9a48" transform="rotate(-30 114 96)"/>'
        + "".join(
            f'<circle cx="124" cy="58" r="5.5" fill="{main}" transform="rotate({a} 124 64)"/>'
            for a in range(0, 360, 72)
        )
        + f'<circle cx="124" cy="64" r="4" fill="{svg.GOLD}"/>'
        + _hand(119, 108)
        + svg.suit(suit, 22, 24, 22)
        + _emblem(suit)
    )


def _jack(suit):
    main, accent = _ROBES[suit]
    hair = "#8a5a2b"
    return (
        _robe(accent, main)
        + _face()
        + f'<path d="M52,62 C50,46 58,40 72,40 C86,40 94,46 92,62 C90,54 84,50 72,50 '
        f'C60,50 54,54 52,62 Z" fill="{hair}"/>'
        + f'<path d="M52,60 C50,70 52,76 55,80 L56,62 Z M92,60 C94,70 92,76 89,80 L88,62 Z" fill="{hair}"/>'
        # A soft cap worn at an angle, with a long feather.
        + f'<path d="M44,46 C46,26 66,18 84,22 C98,25 104,36 100,46 C82,40 62,40 44,46 Z" '
        f'fill="{main}" stroke="{svg.GOLD_DARK}" stroke-width="1.6"/>'
        + f'<path d="M44,46 C62,40 82,40 100,46 L100,50 C82,44 62,44 44,50 Z" fill="{svg.GOLD}"/>'
        + f'<path d="M90,30 C98,12 116,2 136,4 C130,16 114,30 96,38 Z" fill="{accent}" '
        f'stroke="{svg.GOLD_DARK}" stroke-width="1.2"/>'
        + '<path d="M94,34 C106,20 120,10 134,6" fill="none" stroke="#ffffff" stroke-opacity="0.7" '
        'stroke-width="1.4"/>'
        # A short staff over the shoulder.
        + f'<line x1="20" y1="134" x2="28" y2="64" stroke="{svg.GOLD_DARK}" stroke-width="4" '
        f'stroke-linecap="round"/>'
        + f'<path d="M28,50 L34,64 L28,70 L22,64 Z" fill="{svg.GOLD}" stroke="{svg.GOLD_DARK}" '
        f'stroke-width="1.5"/>'
        + _hand(25, 104)
        + svg.suit(suit, 120, 78, 22)
        + _emblem(suit)
    )


_COURT = {"Jack": _jack, "Queen": _queen, "King": _king}


def _court(suit, rank):
    colour = svg.suit_colour(suit)
    x0, y0, w, h = 48, 34, 144, 268
    defs = (
        f'<clipPath id="half"><rect x="0" y="0" width="{w}" height="{h / 2}"/></clipPath>'
        + f'<g id="figure"><g clip-path="url(#half)">{_COURT[rank](suit)}</g></g>'
    )
    body = (
        f'<rect x="{x0}" y="{y0}" width="{w}" height="{h}" rx="6" fill="#fbf6ea" '
        f'stroke="{colour}" stroke-width="2"/>'
        f'<use xlink:href="#figure" transform="translate({x0},{y0})"/>'
        f'<use xlink:href="#figure" transform="rotate(180 {WIDTH / 2} {HEIGHT / 2}) translate({x0},{y0})"/>'
        f'<line x1="{x0}" y1="{y0 + h / 2}" x2="{x0 + w}" y2="{y0 + h / 2}" stroke="{svg.GOLD}" '
        f'stroke-width="2.5"/>'
        f'<rect x="{x0 + 4}" y="{y0 + 4}" width="{w - 8}" height="{h - 8}" rx="4" fill="none" '
        f'stroke="{svg.GOLD}" stroke-width="1.5"/>'
    )
    return defs, body


def face(suit, rank):
    """SVG of one face, rank by its enumeration name."""
    label = dict(RANKS)[rank]
    defs, body = _card_base("paper")
    if rank in _COURT:
        court_defs, court_body = _court(suit, rank)
        defs += court_defs
        body += court_body
    elif rank == "Ace":
        body += _ace(suit)
    else:
        body += _pips(suit, int(label))
    body += _index(label, suit)
    return svg.document(WIDTH, HEIGHT, body, defs)


# The high-contrast set: four colours, so that no two suits share one, on
# plain white with a black edge, and an index large enough to read when the
# card is drawn at a fraction of its size.
CONTRAST_COLOURS = {
    "Spade": "#000000",
    "Heart": "#c00000",
    "Diamond": "#0038b8",
    "Club": "#006a1c",
}


def contrast_face(suit, rank):
    """SVG of one high-contrast face: the rank and suit filling the card."""
    label = dict(RANKS)[rank]
    colour = CONTRAST_COLOURS[suit]
    body = (
        f'<rect x="3" y="3" width="{WIDTH - 6}" height="{HEIGHT - 6}" rx="{RADIUS}" '
        f'fill="#ffffff" stroke="#000000" stroke-width="6"/>'
    )
    if len(label) > 1:
        body += (
            f'<g transform="translate(72,132) scale(0.78,1)">'
            + svg.text(0, 0, label, 140, colour, extra='letter-spacing="-8"')
            + "</g>"
        )
    else:
        body += svg.text(72, 132, label, 140, colour)
    body += svg.suit(suit, 186, 66, 84, fill=colour)
    body += svg.suit(suit, 120, 248, 150, fill=colour)
    return svg.document(WIDTH, HEIGHT, body, "")


def back():
    """The card back: a crimson lattice inside a white border, with a medallion."""
    defs = (
        svg.linear("backfill", [(0, "#a3192f"), (1, "#6e0f20")])
        + '<pattern id="lattice" width="20" height="20" patternUnits="userSpaceOnUse" '
        'patternTransform="rotate(45)">'
        '<rect width="20" height="20" fill="none"/>'
        '<path d="M0,0 L20,0 M0,0 L0,20" stroke="#ffffff" stroke-opacity="0.16" stroke-width="2"/>'
        '<circle cx="10" cy="10" r="2" fill="#f3c969" fill-opacity="0.35"/></pattern>'
        + svg.radial("medal", [(0, "#fff4d2"), (0.7, "#f0c75e"), (1, "#b98524")])
    )
    ix, iy, iw, ih = 12, 12, WIDTH - 24, HEIGHT - 24
    body = (
        f'<rect x="1" y="1" width="{WIDTH - 2}" height="{HEIGHT - 2}" rx="{RADIUS}" fill="#fbf8f2" '
        f'stroke="#bdb5a6" stroke-width="1.5"/>'
        f'<rect x="{ix}" y="{iy}" width="{iw}" height="{ih}" rx="10" fill="url(#backfill)"/>'
        f'<rect x="{ix}" y="{iy}" width="{iw}" height="{ih}" rx="10" fill="url(#lattice)"/>'
        f'<rect x="{ix + 6}" y="{iy + 6}" width="{iw - 12}" height="{ih - 12}" rx="7" fill="none" '
        f'stroke="{svg.GOLD}" stroke-width="2"/>'
        f'<circle cx="120" cy="168" r="46" fill="#7a1124" stroke="{svg.GOLD}" stroke-width="4"/>'
        f'<circle cx="120" cy="168" r="38" fill="url(#medal)"/>'
    )
    for i, s in enumerate(("Spade", "Heart", "Club", "Diamond")):
        body += f'<g transform="rotate({i * 90} 120 168)">' + svg.suit(
            s, 120, 168 - 20, 20, fill="#7a1124") + "</g>"
    body += f'<circle cx="120" cy="168" r="5" fill="#7a1124"/>'
    for cx, cy in ((36, 36), (WIDTH - 36, 36), (36, HEIGHT - 36), (WIDTH - 36, HEIGHT - 36)):
        body += svg.suit("Diamond", cx, cy, 18, fill=svg.GOLD)
    return svg.document(WIDTH, HEIGHT, body, defs)


def joker_frame():
    """A glowing white frame around a card; the game tints it red or black.

    The card fills the middle of the picture, which stays transparent.
    """
    mx = (FRAME_WIDTH - WIDTH) / 2
    my = (FRAME_HEIGHT - HEIGHT) / 2
    x, y, w, h = mx - 7, my - 7, WIDTH + 14, HEIGHT + 14
    defs = svg.blur("glow", 6)
    body = (
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{RADIUS + 6}" fill="none" '
        f'stroke="#ffffff" stroke-opacity="0.75" stroke-width="12" filter="url(#glow)"/>'
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{RADIUS + 6}" fill="none" '
        f'stroke="#ffffff" stroke-width="6"/>'
        f'<rect x="{x - 7}" y="{y - 7}" width="{w + 14}" height="{h + 14}" rx="{RADIUS + 12}" '
        f'fill="none" stroke="#ffffff" stroke-opacity="0.55" stroke-width="2"/>'
    )
    star = "M0,-14 L4,-4 L14,0 L4,4 L0,14 L-4,4 L-14,0 L-4,-4 Z"
    points = [(x, y), (x + w, y), (x, y + h), (x + w, y + h),
              (x + w / 2, y), (x + w / 2, y + h)]
    for px, py in points:
        body += (
            f'<path d="{star}" fill="#ffffff" transform="translate({px},{py}) scale(1.3)"/>'
            f'<circle cx="{px}" cy="{py}" r="3" fill="#d8d8d8"/>'
        )
    return svg.document(FRAME_WIDTH, FRAME_HEIGHT, body, defs)
