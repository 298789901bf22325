"""Buttons, panels and the small table widgets (seat frame, turn ring, dealer
button, crown)."""

from . import svg

BUTTON_SIZE = (320, 110)
PANEL_SIZE = (800, 560)
POPUP_SIZE = (1000, 700)
TOAST_SIZE = (720, 110)
SEAT_FRAME_SIZE = 220
TURN_RING_SIZE = 256
DEALER_SIZE = 96
CROWN_SIZE = (160, 120)

# Button colours: (top light, body, bottom dark, edge).
BUTTONS = {
    "Green": ("#7fdc6a", "#3cab3f", "#237a2a", "#17561d"),
    "Red": ("#ff8a72", "#dc4436", "#a3261d", "#701610"),
    "Blue": ("#7cc0ff", "#2f84dc", "#1c5aa6", "#113c73"),
    "Grey": ("#d5dbe2", "#9aa3ad", "#6d7680", "#4b525a"),
    # The sign-in buttons, in the colours people know the providers by.
    "Facebook": ("#74a9ff", "#1877f2", "#0f5bc4", "#0a3f8a"),
    "White": ("#ffffff", "#f4f5f6", "#d9dcdf", "#9aa0a6"),
    "Black": ("#5c5c5c", "#262626", "#111111", "#000000"),
}
FIELD_SIZE = (600, 90)


def field():
    """A text field: a dark inset with a light rim."""
    w, h = FIELD_SIZE
    r = 18
    defs = svg.linear("inset", [(0, "#0c1a26"), (1, "#1d3346")])
    out = (
        f'<rect x="3" y="3" width="{w - 6}" height="{h - 6}" rx="{r}" fill="url(#inset)" '
        f'stroke="#c9a24a" stroke-width="3"/>'
        f'<rect x="10" y="8" width="{w - 20}" height="6" rx="3" fill="#000000" fill-opacity="0.35"/>'
    )
    return svg.document(w, h, out, defs)


def button(colour):
    light, body, dark, edge = BUTTONS[colour]
    w, h = BUTTON_SIZE
    r = 30
    defs = (
        svg.linear("body", [(0, light), (0.45, body), (1, dark)])
        + svg.linear("gloss", [(0, "#ffffff", 0.55), (1, "#ffffff", 0.0)])
        + svg.blur("shadow", 3)
    )
    out = (
        f'<rect x="6" y="12" width="{w - 12}" height="{h - 16}" rx="{r}" fill="#000000" '
        f'fill-opacity="0.35" filter="url(#shadow)"/>'
        # The darker lower edge makes the button read as raised.
        f'<rect x="4" y="10" width="{w - 8}" height="{h - 16}" rx="{r}" fill="{edge}"/>'
        f'<rect x="4" y="4" width="{w - 8}" height="{h - 16}" rx="{r}" fill="url(#body)" '
        f'stroke="{edge}" stroke-width="2"/>'
        f'<rect x="14" y="9" width="{w - 28}" height="{(h - 16) * 0.42:.1f}" rx="{r - 10}" '
        f'fill="url(#gloss)"/>'
    )
    return svg.document(w, h, out, defs)


def _frame_panel(w, h, r, top, bottom, border):
    defs = (
        svg.linear("fill", [(0, top), (1, bottom)])
        + svg.linear("edge", [(0, "#f7dc8a"), (0.5, border), (1, "#8a6420")])
        + svg.blur("shadow", 8)
    )
    out = (
        f'<rect x="14" y="20" width="{w - 28}" height="{h - 30}" rx="{r}" fill="#000000" '
        f'fill-opacity="0.45" filter="url(#shadow)"/>'
        f'<rect x="10" y="10" width="{w - 20}" height="{h - 24}" rx="{r}" fill="url(#fill)" '
        f'stroke="url(#edge)" stroke-width="5"/>'
        f'<rect x="22" y="22" width="{w - 44}" height="{h - 48}" rx="{r - 10}" fill="none" '
        f'stroke="#ffffff" stroke-opacity="0.12" stroke-width="2"/>'
    )
    return defs, out


def panel():
    w, h = PANEL_SIZE
    defs, out = _frame_panel(w, h, 28, "#2b2f5c", "#171a38", "#d4ac52")
    return svg.document(w, h, out, defs)


def popup():
    """A dialog box with a title band across its top."""
    w, h = POPUP_SIZE
    defs, out = _frame_panel(w, h, 32, "#30346a", "#15183a", "#d4ac52")
    defs += svg.linear("band", [(0, "#b5243a"), (1, "#7a1124")])
    band_h = 96
    out += (
        f'<path d="M12,{10 + band_h} L12,42 Q12,12 42,12 L{w - 42},12 Q{w - 12},12 {w - 12},42 '
        f'L{w - 12},{10 + band_h} Z" fill="url(#band)"/>'
        f'<line x1="12" y1="{10 + band_h}" x2="{w - 12}" y2="{10 + band_h}" stroke="#d4ac52" '
        f'stroke-width="4"/>'
        f'<rect x="10" y="10" width="{w - 20}" height="{h - 24}" rx="32" fill="none" '
        f'stroke="url(#edge)" stroke-width="5"/>'
    )
    for x in (60, w - 60):
        out += svg.suit("Diamond", x, 10 + band_h / 2, 30, fill="#f2c75c")
    return svg.document(w, h, out, defs)


def toast():
    w, h = TOAST_SIZE
    r = (h - 20) / 2
    out = (
        f'<rect x="10" y="10" width="{w - 20}" height="{h - 20}" rx="{r}" fill="#0d0f18" '
        f'fill-opacity="0.82" stroke="#ffffff" stroke-opacity="0.22" stroke-width="2"/>'
    )
    return svg.document(w, h, out)


def _rounded_band(size, outer, inner, r_outer, r_inner):
    """Path of a rounded-square band centred in a size x size picture."""
    def square(side, r, clockwise):
        o = (size - side) / 2
        e = o + side
        if clockwise:
            return (f"M{o + r},{o} L{e - r},{o} A{r},{r} 0 0 1 {e},{o + r} L{e},{e - r} "
                    f"A{r},{r} 0 0 1 {e - r},{e} L{o + r},{e} A{r},{r} 0 0 1 {o},{e - r} "
                    f"L{o},{o + r} A{r},{r} 0 0 1 {o + r},{o} Z")
        return (f"M{o + r},{o} A{r},{r} 0 0 0 {o},{o + r} L{o},{e - r} A{r},{r} 0 0 0 {o + r},{e} "
                f"L{e - r},{e} A{r},{r} 0 0 0 {e},{e - r} L{e},{o + r} A{r},{r} 0 0 0 {e - r},{o} Z")
    return square(outer, r_outer, True) + " " + square(inner, r_inner, False)


# The seat frame's opening; a square player picture drawn a little larger
# than this (SEAT_PICTURE) has its edges and corners under the band, so no
# mask is needed for photos.
SEAT_OPENING = 176
SEAT_PICTURE = 192


def seat_frame():
    """A gold rounded-square frame for a player's picture; the middle is open."""
    s = SEAT_FRAME_SIZE
    band = _rounded_band(s, s - 4, SEAT_OPENING, 40, 22)
    defs = (
        svg.linear("gold", [(0, "#fff0b0"), (0.35, "#e9b73a"), (0.7, "#a8741a"), (1, "#f5d77a")],
                   x1=0, y1=0, x2=1, y2=1)
        + svg.blur("shadow", 2.5)
    )
    out = (
        f'<path d="{band}" fill="#000000" fill-opacity="0.4" fill-rule="evenodd" '
        f'transform="translate(0,3)" filter="url(#shadow)"/>'
        f'<path d="{band}" fill="url(#gold)" fill-rule="evenodd" stroke="#6e4c12" stroke-width="2"/>'
        f'<path d="{_rounded_band(s, s - 16, SEAT_OPENING + 12, 34, 26)}" fill="none" '
        f'stroke="#fff6cf" stroke-opacity="0.45" stroke-width="1.5"/>'
    )
    c = s / 2
    for x, y in ((c, 11), (c, s - 11), (11, c), (s - 11, c)):
        out += svg.suit("Diamond", x, y, 12, fill="#fff6cf")
    return svg.document(s, s, out, defs)


def turn_ring():
    """A plain white band that runs just outside the seat frame; the game tints
    it and fills it radially as the turn runs."""
    s = TURN_RING_SIZE
    band = _rounded_band(s, s - 6, SEAT_FRAME_SIZE + 2, 52, 42)
    return svg.document(s, s, f'<path d="{band}" fill="#ffffff" fill-rule="evenodd"/>')


def dealer_button():
    s = DEALER_SIZE
    c = s / 2
    defs = (
        svg.radial("puck", [(0, "#ffffff"), (0.8, "#eceae4"), (1, "#c7c3b8")], cx=0.4, cy=0.35, r=0.7)
        + svg.blur("shadow", 2)
    )
    out = (
        f'<circle cx="{c}" cy="{c + 3}" r="{c - 6}" fill="#000000" fill-opacity="0.4" '
        f'filter="url(#shadow)"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 6}" fill="url(#puck)" stroke="#8d887c" stroke-width="2"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 13}" fill="none" stroke="#c8102e" stroke-width="2.5"/>'
        + svg.text(c, c + 15, "D", 42, "#16181d")
    )
    return svg.document(s, s, out, defs)


def crown():
    w, h = CROWN_SIZE
    defs = (
        svg.linear("gold", [(0, "#fff1a8"), (0.5, "#f2b526"), (1, "#b97a0c")])
        + svg.blur("shadow", 2.5)
    )
    shape = "M20,96 L12,34 L48,62 L80,14 L112,62 L148,34 L140,96 Z"
    out = (
        f'<path d="{shape}" fill="#000000" fill-opacity="0.35" transform="translate(0,4)" '
        f'filter="url(#shadow)"/>'
        f'<path d="{shape}" fill="url(#gold)" stroke="#8a5a06" stroke-width="3" stroke-linejoin="round"/>'
        f'<rect x="18" y="88" width="124" height="20" rx="5" fill="url(#gold)" stroke="#8a5a06" '
        f'stroke-width="3"/>'
        f'<circle cx="12" cy="32" r="7" fill="#f2b526" stroke="#8a5a06" stroke-width="2"/>'
        f'<circle cx="80" cy="12" r="8" fill="#f2b526" stroke="#8a5a06" stroke-width="2"/>'
        f'<circle cx="148" cy="32" r="7" fill="#f2b526" stroke="#8a5a06" stroke-width="2"/>'
        f'<circle cx="80" cy="72" r="9" fill="#c8102e" stroke="#7a0a1a" stroke-width="2"/>'
        f'<circle cx="44" cy="80" r="6" fill="#2f84dc" stroke="#113c73" stroke-width="2"/>'
        f'<circle cx="116" cy="80" r="6" fill="#2e9e55" stroke="#1b6636" stroke-width="2"/>'
        f'<circle cx="77" cy="69" r="3" fill="#ffffff" fill-opacity="0.8"/>'
    )
    return svg.document(w, h, out, defs)
