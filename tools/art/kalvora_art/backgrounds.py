"""Full-screen backgrounds at the 1920 x 1080 reference canvas: the table
(felt oval on a dark room) and the lobby."""

import random

from . import svg

WIDTH = 1920
HEIGHT = 1080


def table():
    cx, cy = WIDTH / 2, HEIGHT / 2 + 20
    # Rail, cushion and felt ellipses, outermost first.
    rail = (860, 430)
    cushion = (812, 388)
    felt = (790, 368)
    defs = (
        svg.radial("room", [(0, "#3a2a3e"), (0.55, "#1d1624"), (1, "#08070c")], cy=0.45, r=0.75)
        + svg.radial("felt", [(0, "#2fa463"), (0.6, "#1b7a45"), (1, "#0d4d2a")], cy=0.45, r=0.55)
        + svg.linear("wood", [(0, "#7a4a2a"), (0.45, "#4d2b16"), (1, "#23130a")])
        + svg.linear("cushion", [(0, "#5b3a26"), (1, "#1e120b")])
        + svg.radial("lamp", [(0, "#fff2c8", 0.22), (1, "#fff2c8", 0)], r=0.5)
        + svg.blur("soft", 24)
        + svg.blur("inner", 14)
        # A faint cloth weave; fractal noise at low opacity reads as felt.
        + '<filter id="weave" x="0" y="0" width="100%" height="100%">'
        '<feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" seed="7"/>'
        '<feColorMatrix type="matrix" values="0 0 0 0 0  0 0 0 0 0  0 0 0 0 0  0 0 0 0.09 0"/>'
        "</filter>"
        + f'<clipPath id="feltclip"><ellipse cx="{cx}" cy="{cy}" rx="{felt[0]}" ry="{felt[1]}"/></clipPath>'
    )
    body = [
        f'<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#room)"/>',
        # Wall panelling lines in the room's dark.
        "".join(
            f'<rect x="{x}" y="0" width="2" height="{HEIGHT}" fill="#ffffff" fill-opacity="0.025"/>'
            for x in range(80, WIDTH, 160)
        ),
        f'<ellipse cx="{cx}" cy="{cy - 80}" rx="900" ry="520" fill="url(#lamp)"/>',
        # The table's shadow on the floor.
        f'<ellipse cx="{cx}" cy="{cy + 40}" rx="{rail[0] + 10}" ry="{rail[1] + 10}" fill="#000000" '
        f'fill-opacity="0.6" filter="url(#soft)"/>',
        f'<ellipse cx="{cx}" cy="{cy}" rx="{rail[0]}" ry="{rail[1]}" fill="url(#wood)" '
        f'stroke="#1a0e07" stroke-width="4"/>',
        f'<ellipse cx="{cx}" cy="{cy - 6}" rx="{rail[0] - 14}" ry="{rail[1] - 14}" fill="none" '
        f'stroke="#b07a4a" stroke-opacity="0.35" stroke-width="3"/>',
        f'<ellipse cx="{cx}" cy="{cy}" rx="{cushion[0]}" ry="{cushion[1]}" fill="url(#cushion)"/>',
        f'<ellipse cx="{cx}" cy="{cy}" rx="{felt[0]}" ry="{felt[1]}" fill="url(#felt)"/>',
        f'<g clip-path="url(#feltclip)">'
        f'<rect x="{cx - felt[0]}" y="{cy - felt[1]}" width="{2 * felt[0]}" height="{2 * felt[1]}" '
        f'filter="url(#weave)"/>'
        # Inner shadow under the cushion's edge.
        f'<ellipse cx="{cx}" cy="{cy}" rx="{felt[0] + 20}" ry="{felt[1] + 20}" fill="none" '
        f'stroke="#000000" stroke-opacity="0.55" stroke-width="50" filter="url(#inner)"/></g>',
        # Printed lines on the felt.
        f'<ellipse cx="{cx}" cy="{cy}" rx="{felt[0] - 70}" ry="{felt[1] - 60}" fill="none" '
        f'stroke="#e8d48a" stroke-opacity="0.35" stroke-width="3"/>',
        f'<ellipse cx="{cx}" cy="{cy}" rx="{felt[0] - 84}" ry="{felt[1] - 74}" fill="none" '
        f'stroke="#e8d48a" stroke-opacity="0.18" stroke-width="1.5"/>',
        svg.text(cx, cy + 24, "KALVORA", 84, "#000000", family=svg.SERIF,
                 extra='fill-opacity="0.16" letter-spacing="18"'),
    ]
    for i, s in enumerate(("Spade", "Heart", "Club", "Diamond")):
        x = cx - 105 + i * 70
        body.append(svg.suit(s, x, cy + 70, 34, fill="#000000", extra='fill-opacity="0.16"'))
    return svg.document(WIDTH, HEIGHT, "".join(body), defs)


def lobby():
    rng = random.Random(20240611)
    defs = (
        svg.linear("sky", [(0, "#2b1655"), (0.55, "#3b1c6e"), (1, "#120a2a")], x1=0, y1=0, x2=0.4, y2=1)
        + svg.radial("glow", [(0, "#ff6fb1", 0.45), (1, "#ff6fb1", 0)])
        + svg.radial("glow2", [(0, "#4fc3ff", 0.35), (1, "#4fc3ff", 0)])
        # A warm lamp over the middle, where the game modes stand.
        + svg.radial("lamp", [(0, "#ffb46e", 0.42), (0.6, "#ff8a5c", 0.12), (1, "#ff8a5c", 0)])
        + svg.radial("vignette", [(0.55, "#000000", 0), (1, "#000000", 0.55)], r=0.75)
        + svg.blur("bokeh", 6)
    )
    body = [
        f'<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#sky)"/>',
        f'<ellipse cx="360" cy="220" rx="620" ry="460" fill="url(#glow)"/>',
        f'<ellipse cx="1600" cy="860" rx="700" ry="520" fill="url(#glow2)"/>',
        f'<ellipse cx="{WIDTH / 2}" cy="{HEIGHT / 2}" rx="760" ry="420" fill="url(#lamp)"/>',
    ]
    # Soft out-of-focus lights.
    for _ in range(26):
        x, y = rng.uniform(0, WIDTH), rng.uniform(0, HEIGHT)
        r = rng.uniform(12, 60)
        colour = rng.choice(("#ffd27a", "#ff8fc8", "#9fdcff", "#ffffff"))
        body.append(
            f'<circle cx="{x:.0f}" cy="{y:.0f}" r="{r:.0f}" fill="{colour}" '
            f'fill-opacity="{rng.uniform(0.05, 0.16):.2f}" filter="url(#bokeh)"/>'
        )
    # Large faint suits drifting across, kept away from the middle band.
    for i in range(14):
        s = svg.SUITS[i % 4]
        x = rng.uniform(0, WIDTH)
        y = rng.choice((rng.uniform(40, 300), rng.uniform(780, 1040)))
        size = rng.uniform(70, 190)
        body.append(
            svg.suit(s, x, y, size, fill="#ffffff", rotate=rng.uniform(-30, 30),
                     extra=f'fill-opacity="{rng.uniform(0.04, 0.09):.2f}"')
        )
    # Light rays fanning from the top centre.
    for i in range(9):
        a = -40 + i * 10
        body.append(
            f'<path d="M{WIDTH / 2},-60 L{WIDTH / 2 - 40},{HEIGHT} L{WIDTH / 2 + 40},{HEIGHT} Z" '
            f'fill="#ffffff" fill-opacity="0.018" transform="rotate({a} {WIDTH / 2} -60)"/>'
        )
    body.append(f'<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#vignette)"/>')
    return svg.document(WIDTH, HEIGHT, "".join(body), defs)
