"""The lobby's daily wheel: the disc of twelve slots, its rim and pointer,
the bulbs of the light strips around it (off, and three brightnesses in each
suit's colour), the shine over the disc, the free-spin and video badges of
the spin button, and the win banner."""

import math

from . import svg

WHEEL_SIZE = 720
SLOTS = 12
BULB_SIZE = 40
BADGE_SIZE = 96

# Slot colours, in slot order; the prize texts and icons are scene elements
# on top, so the disc carries only the colours.
SLOT_COLOURS = ("#d93a3a", "#f2b526", "#2f7fd8", "#3aa655", "#9b4fd0", "#f08a1c",
                "#d93a3a", "#f2b526", "#2f7fd8", "#3aa655", "#9b4fd0", "#f08a1c")

# Bulb colour per suit of the strips (clubs, diamonds, hearts, spades).
SUIT_LIGHTS = {"Club": "#52e07a", "Diamond": "#ffb648", "Heart": "#ff5a6e", "Spade": "#6fb6ff"}
LEVELS = 3


def _point(c, r, degrees):
    """The point at radius r, degrees counter-clockwise from the top (y down)."""
    a = math.radians(degrees)
    return c - r * math.sin(a), c - r * math.cos(a)


def wheel():
    """The disc: slot k is centred at 30 k degrees counter-clockwise from the
    top, so a clockwise turn of 30 k degrees brings it under the pointer."""
    s = WHEEL_SIZE
    c = s / 2
    rim = c - 6
    r = rim - 34
    defs = (svg.radial("gloss", [(0, "#ffffff", 0.28), (0.55, "#ffffff", 0.05), (1, "#000000", 0.25)])
            + svg.linear("rim", [(0, "#ffe08a"), (0.5, "#d9961c"), (1, "#8a5a06")]))
    out = [f'<circle cx="{c}" cy="{c}" r="{rim}" fill="url(#rim)" stroke="#5a3a04" stroke-width="5"/>',
           f'<circle cx="{c}" cy="{c}" r="{r + 6}" fill="#5a3a04"/>']
    half = 180 / SLOTS
    for k, colour in enumerate(SLOT_COLOURS):
        x0, y0 = _point(c, r, 30 * k - half)
        x1, y1 = _point(c, r, 30 * k + half)
        # Counter-clockwise on screen is the SVG's negative sweep.
        out.append(f'<path d="M{c},{c} L{x0:.2f},{y0:.2f} A{r},{r} 0 0 0 {x1:.2f},{y1:.2f} Z" '
                   f'fill="{colour}" stroke="#fff3c4" stroke-width="3"/>')
    for k in range(SLOTS):
        x, y = _point(c, rim - 17, 30 * k + half)
        out.append(f'<circle cx="{x:.2f}" cy="{y:.2f}" r="7" fill="#fff6cf" stroke="#8a5a06" stroke-width="2"/>')
    out += [f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#gloss)"/>',
            f'<circle cx="{c}" cy="{c}" r="62" fill="#f2b526" stroke="#7a4c06" stroke-width="6"/>',
            f'<circle cx="{c}" cy="{c}" r="40" fill="#d93a3a" stroke="#fff3c4" stroke-width="4"/>',
            svg.suit("Spade", c, c, 40, fill="#fff3c4")]
    return svg.document(s, s, "".join(out), defs)


def pointer():
    """The pointer over the top of the wheel, pointing down at the slot won."""
    w, h = 110, 140
    body = (f'<path d="M{w/2},{h - 6} L8,34 Q{w/2},-6 {w - 8},34 Z" fill="#d93a3a" '
            f'stroke="#fff3c4" stroke-width="6" stroke-linejoin="round"/>'
            f'<circle cx="{w/2}" cy="40" r="16" fill="#f2b526" stroke="#7a4c06" stroke-width="4"/>')
    return svg.document(w, h, body)


def shine():
    """A soft sweep of light over the disc while it stands."""
    s = WHEEL_SIZE
    c = s / 2
    defs = svg.linear("sweep", [(0, "#ffffff", 0), (0.45, "#ffffff", 0.0), (0.5, "#ffffff", 0.35),
                                (0.55, "#ffffff", 0.0), (1, "#ffffff", 0)], x1=0, y1=0, x2=1, y2=1)
    body = (f'<circle cx="{c}" cy="{c}" r="{c - 40}" fill="url(#sweep)"/>'
            f'<ellipse cx="{c - 90}" cy="{c - 140}" rx="120" ry="60" fill="#ffffff" fill-opacity="0.12" '
            f'transform="rotate(-30 {c - 90} {c - 140})"/>')
    return svg.document(s, s, body, defs)


def bulb(suit, level):
    """A bulb of a strip; level None is the bulb switched off."""
    s = BULB_SIZE
    c = s / 2
    if level is None:
        body = (f'<circle cx="{c}" cy="{c}" r="{c - 4}" fill="#5a3a28" stroke="#2a1a10" stroke-width="3"/>'
                f'<circle cx="{c - 4}" cy="{c - 4}" r="4" fill="#ffffff" fill-opacity="0.18"/>')
        return svg.document(s, s, body)
    colour = SUIT_LIGHTS[suit]
    glow = 0.35 + 0.3 * level
    defs = svg.radial("b", [(0, "#ffffff"), (0.45, colour), (1, colour, 0.0)])
    body = (f'<circle cx="{c}" cy="{c}" r="{c}" fill="url(#b)" fill-opacity="{glow:.2f}"/>'
            f'<circle cx="{c}" cy="{c}" r="{c - 8 + level * 2}" fill="{colour}" stroke="#ffffff" '
            f'stroke-width="2"/>'
            f'<circle cx="{c - 3}" cy="{c - 3}" r="{3 + level}" fill="#ffffff" fill-opacity="0.85"/>')
    return svg.document(s, s, body, defs)


def free_badge():
    """The spin button's badge while a free spin is left."""
    s = BADGE_SIZE
    c = s / 2
    body = (f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="#3aa655" stroke="#fff3c4" stroke-width="5"/>'
            + svg.text(c, c + 9, "FREE", 24, "#ffffff"))
    return svg.document(s, s, body)


def ad_badge():
    """The spin button's badge when a video buys the spin: a screen with a
    play mark."""
    s = BADGE_SIZE
    c = s / 2
    body = (f'<rect x="8" y="18" width="{s - 16}" height="{s - 36}" rx="10" fill="#23408e" '
            f'stroke="#fff3c4" stroke-width="5"/>'
            f'<path d="M{c - 12},{c - 16} L{c + 18},{c} L{c - 12},{c + 16} Z" fill="#ffffff"/>')
    return svg.document(s, s, body)


def win_banner():
    """The ribbon the win shows over the wheel."""
    w, h = 640, 150
    defs = svg.linear("ribbon", [(0, "#ff6b5a"), (1, "#b3161c")])
    body = (f'<path d="M0,40 L60,40 L40,75 L60,110 L0,110 Z" fill="#8a0f16"/>'
            f'<path d="M{w},40 L{w - 60},40 L{w - 40},75 L{w - 60},110 L{w},110 Z" fill="#8a0f16"/>'
            f'<rect x="40" y="20" width="{w - 80}" height="{h - 40}" rx="18" fill="url(#ribbon)" '
            f'stroke="#fff3c4" stroke-width="6"/>'
            + svg.text(w / 2, h / 2 + 18, "YOU WIN!", 56, "#fff3c4"))
    return svg.document(w, h, body, defs)
