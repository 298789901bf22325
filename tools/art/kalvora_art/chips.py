"""Betting chips and the four glyph icons of rich text (coins, diamond, spin)."""

import math

from . import svg

CHIP_SIZE = 128
ICON_SIZE = 96

# Chip colours, one picture each: (body, darker rim shade, edge spot colour).
# The thrown chip carries its amount as a text label, so the faces keep a
# plain centre for it.
CHIP_COLOURS = (
    ("#2f6fd6", "#1d4a98", "#ffffff"),
    ("#d23a34", "#8f1f1b", "#ffffff"),
    ("#2e9e55", "#1b6636", "#ffffff"),
    ("#2b2d33", "#111216", "#e0a526"),
    ("#8a3fc4", "#5a2386", "#ffffff"),
    ("#f08a1c", "#b15c08", "#ffffff"),
)


def chip(index):
    body_c, rim_c, spot_c = CHIP_COLOURS[index]
    c = CHIP_SIZE / 2
    r = c - 6
    defs = (
        svg.radial("face", [(0, "#ffffff", 0.35), (0.6, "#ffffff", 0.06), (1, "#000000", 0.12)],
                   cx=0.4, cy=0.35, r=0.7)
        + svg.blur("shadow", 2.5)
    )
    out = [
        f'<circle cx="{c}" cy="{c + 3}" r="{r}" fill="#000000" fill-opacity="0.35" filter="url(#shadow)"/>',
        f'<circle cx="{c}" cy="{c}" r="{r}" fill="{body_c}" stroke="{rim_c}" stroke-width="3"/>',
    ]
    # Six edge spots, each a wedge of the rim.
    for i in range(6):
        a0 = math.radians(i * 60 - 12)
        a1 = math.radians(i * 60 + 12)
        ro, ri = r - 1.5, r - 15
        pts = [
            (c + ro * math.cos(a0), c + ro * math.sin(a0)),
            (c + ro * math.cos(a1), c + ro * math.sin(a1)),
            (c + ri * math.cos(a1), c + ri * math.sin(a1)),
            (c + ri * math.cos(a0), c + ri * math.sin(a0)),
        ]
        out.append(
            f'<path d="M{pts[0][0]:.2f},{pts[0][1]:.2f} A{ro},{ro} 0 0 1 {pts[1][0]:.2f},{pts[1][1]:.2f} '
            f'L{pts[2][0]:.2f},{pts[2][1]:.2f} A{ri},{ri} 0 0 0 {pts[3][0]:.2f},{pts[3][1]:.2f} Z" '
            f'fill="{spot_c}"/>'
        )
    out += [
        f'<circle cx="{c}" cy="{c}" r="{r - 19}" fill="{rim_c}"/>',
        f'<circle cx="{c}" cy="{c}" r="{r - 22}" fill="{body_c}"/>',
        f'<circle cx="{c}" cy="{c}" r="{r - 27}" fill="none" stroke="{spot_c}" stroke-width="1.6" '
        f'stroke-dasharray="4 4" stroke-opacity="0.8"/>',
        f'<circle cx="{c}" cy="{c}" r="{r}" fill="url(#face)"/>',
    ]
    return svg.document(CHIP_SIZE, CHIP_SIZE, "".join(out), defs)


def _star(cx, cy, outer, inner, points=5):
    pts = []
    for i in range(points * 2):
        rad = outer if i % 2 == 0 else inner
        a = math.radians(-90 + i * 180 / points)
        pts.append(f"{cx + rad * math.cos(a):.2f},{cy + rad * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def _coin(light, mid, dark, edge):
    s = ICON_SIZE
    c = s / 2
    defs = (
        svg.linear("rim", [(0, light), (0.5, mid), (1, dark)], x1=0, y1=0, x2=1, y2=1)
        + svg.radial("disc", [(0, light), (0.7, mid), (1, dark)], cx=0.38, cy=0.32, r=0.75)
    )
    body = (
        f'<circle cx="{c}" cy="{c + 2}" r="{c - 4}" fill="{edge}"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 4}" fill="url(#rim)"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 12}" fill="url(#disc)" stroke="{dark}" stroke-width="2"/>'
        f'<path d="{_star(c, c + 1, 22, 9)}" fill="{dark}" fill-opacity="0.55"/>'
        f'<path d="{_star(c, c, 22, 9)}" fill="{light}" stroke="{dark}" stroke-width="1.5" '
        f'stroke-linejoin="round"/>'
        f'<path d="M{c - 24},{c - 26} A{c - 14},{c - 14} 0 0 1 {c + 20},{c - 30}" fill="none" '
        f'stroke="#ffffff" stroke-opacity="0.6" stroke-width="3" stroke-linecap="round"/>'
    )
    return svg.document(s, s, body, defs)


def gold_coin():
    return _coin("#fff1a8", "#f2b526", "#b97a0c", "#8a5a06")


def silver_coin():
    return _coin("#ffffff", "#c9d1db", "#7f8a99", "#5c6572")


def diamond():
    """A cut gem seen from the side: table, crown facets and pavilion."""
    s = ICON_SIZE
    defs = svg.linear("gem", [(0, "#b9f3ff"), (1, "#1f8fd6")], x1=0, y1=0, x2=0.3, y2=1)
    top, girdle, tip = 22, 40, 84
    left, right = 8, 88
    t_l, t_r = 30, 66
    body = (
        f'<path d="M{t_l},{top} L{t_r},{top} L{right},{girdle} L48,{tip} L{left},{girdle} Z" '
        f'fill="url(#gem)" stroke="#0f5f99" stroke-width="2.5" stroke-linejoin="round"/>'
        # Crown facets.
        f'<path d="M{t_l},{top} L{left},{girdle} L36,{girdle} Z" fill="#e4fbff" fill-opacity="0.8"/>'
        f'<path d="M{t_l},{top} L48,{girdle} L36,{girdle} Z" fill="#8fe3ff"/>'
        f'<path d="M{t_l},{top} L{t_r},{top} L48,{girdle} Z" fill="#c6f5ff"/>'
        f'<path d="M{t_r},{top} L60,{girdle} L48,{girdle} Z" fill="#6fd0f5"/>'
        f'<path d="M{t_r},{top} L{right},{girdle} L60,{girdle} Z" fill="#3fb1e8"/>'
        # Pavilion facets.
        f'<path d="M{left},{girdle} L36,{girdle} L48,{tip} Z" fill="#5cc6f0"/>'
        f'<path d="M36,{girdle} L60,{girdle} L48,{tip} Z" fill="#2aa2e0"/>'
        f'<path d="M60,{girdle} L{right},{girdle} L48,{tip} Z" fill="#1779bd"/>'
        f'<path d="M{t_l},{top} L{t_r},{top} L{right},{girdle} L48,{tip} L{left},{girdle} Z" '
        f'fill="none" stroke="#0f5f99" stroke-width="2.5" stroke-linejoin="round"/>'
        f'<path d="{_star(24, 20, 9, 2.5, 4)}" fill="#ffffff"/>'
    )
    return svg.document(s, s, body, defs)


def spin():
    """A small prize wheel with a pointer: the spin glyph."""
    s = ICON_SIZE
    c = s / 2
    r = 38
    colours = ("#e5483f", "#f4c430", "#3aa655", "#2f7fd8", "#9b4fd0", "#f08a1c", "#e5483f", "#2f7fd8")
    out = [f'<circle cx="{c}" cy="{c + 2}" r="{r + 5}" fill="#7a4c06"/>',
           f'<circle cx="{c}" cy="{c}" r="{r + 5}" fill="#f2b526"/>']
    n = len(colours)
    for i, col in enumerate(colours):
        a0 = math.radians(i * 360 / n - 90)
        a1 = math.radians((i + 1) * 360 / n - 90)
        out.append(
            f'<path d="M{c},{c} L{c + r * math.cos(a0):.2f},{c + r * math.sin(a0):.2f} '
            f'A{r},{r} 0 0 1 {c + r * math.cos(a1):.2f},{c + r * math.sin(a1):.2f} Z" fill="{col}" '
            f'stroke="#ffffff" stroke-width="1.5"/>'
        )
    for i in range(n):
        a = math.radians(i * 360 / n - 90)
        out.append(
            f'<circle cx="{c + (r + 2.5) * math.cos(a):.2f}" cy="{c + (r + 2.5) * math.sin(a):.2f}" '
            f'r="1.8" fill="#fff6cf"/>'
        )
    out += [
        f'<circle cx="{c}" cy="{c}" r="9" fill="#f2b526" stroke="#7a4c06" stroke-width="2"/>',
        f'<circle cx="{c - 2}" cy="{c - 2}" r="3" fill="#fff6cf"/>',
        f'<path d="M{c - 8},2 L{c + 8},2 L{c},20 Z" fill="#ffffff" stroke="#7a4c06" '
        f'stroke-width="2" stroke-linejoin="round"/>',
    ]
    return svg.document(s, s, "".join(out))
