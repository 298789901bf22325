"""Gifts one player sends another at the table: an icon for the popup and the
seat's badge, the few frames of its short animation on the receiving seat
(the gift swells in a ring of sparkles), and for some an overlay that stays
on the receiver's picture afterwards."""

import math

from . import svg

ICON_SIZE = 128
FRAME_SIZE = 256
FRAMES = 4

# Gift name (its id is the place in this list) -> (main colour, dark edge,
# accent). The order is the catalogue's: the server prices gifts by id.
GIFTS = (
    ("Rose", "#ff4d6d", "#8a0f25", "#3fbf5a"),
    ("Chocolate", "#8a4b2a", "#3d1d0c", "#f6d27a"),
    ("Tea", "#f0e6d2", "#7a5a32", "#c56a2c"),
    ("Cake", "#ffd1dc", "#b0486a", "#ff4d6d"),
    ("Teddy", "#c98a4f", "#5e3616", "#ffe0b8"),
    ("Perfume", "#b38cff", "#4a1a80", "#f6d27a"),
    ("Ring", "#f6d27a", "#8a5a06", "#7fe3ff"),
    ("Car", "#e23a3a", "#6e0f0f", "#2b2b2b"),
    ("Heart", "#ff3f7a", "#7a0f36", "#ffd0e0"),
    ("Crown", "#ffd34d", "#8a5a06", "#e23a5f"),
)
# Gifts that leave a small copy on the receiver's picture.
OVERLAYS = ("Heart", "Crown")


def _shape(name, main, edge, accent, s):
    """The gift itself, drawn in a square of side s."""
    c = s / 2
    w = max(2, s / 40)
    if name == "Rose":
        return (f'<path d="M{c},{s*0.55} L{c},{s*0.92}" stroke="{accent}" stroke-width="{w*2.5}"/>'
                f'<ellipse cx="{c - s*0.12}" cy="{s*0.74}" rx="{s*0.1}" ry="{s*0.05}" fill="{accent}"/>'
                f'<circle cx="{c}" cy="{s*0.38}" r="{s*0.22}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<path d="M{c - s*0.12},{s*0.36} Q{c},{s*0.2} {c + s*0.12},{s*0.36} Q{c},{s*0.5} {c - s*0.12},{s*0.36}" '
                f'fill="none" stroke="{edge}" stroke-width="{w}"/>')
    if name == "Chocolate":
        cells = "".join(
            f'<rect x="{s*0.22 + i*s*0.19}" y="{s*0.26 + j*s*0.16}" width="{s*0.16}" height="{s*0.13}" '
            f'rx="{s*0.02}" fill="{edge}" fill-opacity="0.45"/>' for i in range(3) for j in range(3))
        return (f'<rect x="{s*0.18}" y="{s*0.2}" width="{s*0.64}" height="{s*0.6}" rx="{s*0.04}" '
                f'fill="{main}" stroke="{edge}" stroke-width="{w}"/>' + cells +
                f'<path d="M{s*0.18},{s*0.62} L{s*0.82},{s*0.5} L{s*0.82},{s*0.8} L{s*0.18},{s*0.8} Z" fill="{accent}"/>')
    if name == "Tea":
        return (f'<path d="M{s*0.22},{s*0.36} L{s*0.7},{s*0.36} L{s*0.64},{s*0.8} L{s*0.28},{s*0.8} Z" '
                f'fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<path d="M{s*0.7},{s*0.44} Q{s*0.86},{s*0.46} {s*0.68},{s*0.64}" fill="none" stroke="{edge}" stroke-width="{w*2}"/>'
                f'<ellipse cx="{s*0.46}" cy="{s*0.38}" rx="{s*0.22}" ry="{s*0.04}" fill="{accent}"/>'
                f'<path d="M{s*0.4},{s*0.28} q{-s*0.04},{-s*0.08} 0,{-s*0.14} M{s*0.52},{s*0.28} q{-s*0.04},{-s*0.08} 0,{-s*0.14}" '
                f'fill="none" stroke="#ffffff" stroke-opacity="0.8" stroke-width="{w}"/>')
    if name == "Cake":
        return (f'<rect x="{s*0.2}" y="{s*0.5}" width="{s*0.6}" height="{s*0.3}" rx="{s*0.04}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<rect x="{s*0.28}" y="{s*0.32}" width="{s*0.44}" height="{s*0.2}" rx="{s*0.04}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<path d="M{s*0.2},{s*0.58} q{s*0.075},{s*0.06} {s*0.15},0 t{s*0.15},0 t{s*0.15},0 t{s*0.15},0" fill="none" stroke="{accent}" stroke-width="{w*2}"/>'
                f'<rect x="{c - s*0.02}" y="{s*0.18}" width="{s*0.04}" height="{s*0.14}" fill="#7fe3ff"/>'
                f'<ellipse cx="{c}" cy="{s*0.15}" rx="{s*0.03}" ry="{s*0.05}" fill="#ffb020"/>')
    if name == "Teddy":
        return (f'<circle cx="{s*0.32}" cy="{s*0.24}" r="{s*0.09}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<circle cx="{s*0.68}" cy="{s*0.24}" r="{s*0.09}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<ellipse cx="{c}" cy="{s*0.7}" rx="{s*0.24}" ry="{s*0.2}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<circle cx="{c}" cy="{s*0.4}" r="{s*0.2}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<ellipse cx="{c}" cy="{s*0.46}" rx="{s*0.08}" ry="{s*0.06}" fill="{accent}"/>'
                f'<circle cx="{c - s*0.07}" cy="{s*0.36}" r="{s*0.025}" fill="#1b1b1b"/>'
                f'<circle cx="{c + s*0.07}" cy="{s*0.36}" r="{s*0.025}" fill="#1b1b1b"/>'
                f'<circle cx="{c}" cy="{s*0.44}" r="{s*0.02}" fill="#1b1b1b"/>')
    if name == "Perfume":
        return (f'<rect x="{s*0.26}" y="{s*0.38}" width="{s*0.48}" height="{s*0.44}" rx="{s*0.1}" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<rect x="{s*0.42}" y="{s*0.26}" width="{s*0.16}" height="{s*0.12}" fill="{accent}" stroke="{edge}" stroke-width="{w}"/>'
                f'<rect x="{s*0.38}" y="{s*0.16}" width="{s*0.24}" height="{s*0.1}" rx="{s*0.03}" fill="{edge}"/>'
                f'<path d="M{s*0.34},{s*0.5} L{s*0.4},{s*0.72}" stroke="#ffffff" stroke-opacity="0.6" stroke-width="{w*2}"/>')
    if name == "Ring":
        return (f'<circle cx="{c}" cy="{s*0.6}" r="{s*0.24}" fill="none" stroke="{main}" stroke-width="{s*0.07}"/>'
                f'<circle cx="{c}" cy="{s*0.6}" r="{s*0.24}" fill="none" stroke="{edge}" stroke-width="{w}"/>'
                f'<path d="M{c},{s*0.14} L{c + s*0.12},{s*0.26} L{c},{s*0.38} L{c - s*0.12},{s*0.26} Z" fill="{accent}" stroke="#2a7fa0" stroke-width="{w}"/>')
    if name == "Car":
        return (f'<path d="M{s*0.12},{s*0.62} L{s*0.14},{s*0.48} L{s*0.32},{s*0.46} L{s*0.44},{s*0.32} L{s*0.7},{s*0.32} '
                f'L{s*0.84},{s*0.46} L{s*0.9},{s*0.5} L{s*0.9},{s*0.64} Z" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<path d="M{s*0.46},{s*0.36} L{s*0.66},{s*0.36} L{s*0.76},{s*0.46} L{s*0.38},{s*0.46} Z" fill="#bfe8ff"/>'
                f'<circle cx="{s*0.3}" cy="{s*0.66}" r="{s*0.09}" fill="{accent}" stroke="#000" stroke-width="{w}"/>'
                f'<circle cx="{s*0.72}" cy="{s*0.66}" r="{s*0.09}" fill="{accent}" stroke="#000" stroke-width="{w}"/>'
                f'<circle cx="{s*0.88}" cy="{s*0.54}" r="{s*0.025}" fill="#fff6a0"/>')
    if name == "Heart":
        return (f'<path d="M{c},{s*0.84} C{s*0.1},{s*0.5} {s*0.16},{s*0.14} {c},{s*0.32} '
                f'C{s*0.84},{s*0.14} {s*0.9},{s*0.5} {c},{s*0.84} Z" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
                f'<ellipse cx="{s*0.36}" cy="{s*0.36}" rx="{s*0.07}" ry="{s*0.04}" fill="{accent}" transform="rotate(-35 {s*0.36} {s*0.36})"/>')
    # Crown
    return (f'<path d="M{s*0.16},{s*0.74} L{s*0.12},{s*0.3} L{s*0.34},{s*0.5} L{c},{s*0.2} L{s*0.66},{s*0.5} '
            f'L{s*0.88},{s*0.3} L{s*0.84},{s*0.74} Z" fill="{main}" stroke="{edge}" stroke-width="{w}"/>'
            f'<rect x="{s*0.16}" y="{s*0.7}" width="{s*0.68}" height="{s*0.1}" fill="{edge}"/>'
            + "".join(f'<circle cx="{x*s}" cy="{s*0.62}" r="{s*0.035}" fill="{accent}"/>' for x in (0.32, 0.5, 0.68)))


def _find(name):
    for entry in GIFTS:
        if entry[0] == name:
            return entry
    raise KeyError(name)


def icon(name):
    """The gift on a soft glow, for the popup's buttons and the seat badge."""
    _, main, edge, accent = _find(name)
    s = ICON_SIZE
    defs = svg.radial("glow", [(0, "#ffffff", 0.55), (1, "#ffffff", 0)])
    out = f'<circle cx="{s/2}" cy="{s/2}" r="{s/2}" fill="url(#glow)"/>' + _shape(name, main, edge, accent, s)
    return svg.document(s, s, out, defs)


def frame(name, index):
    """One frame of the gift's animation: the gift grows and turns a little
    in a ring of sparkles that spreads out."""
    _, main, edge, accent = _find(name)
    s = FRAME_SIZE
    t = index / (FRAMES - 1)
    scale = 0.7 + 0.3 * math.sin(t * math.pi / 2)
    angle = -8 + 16 * t
    sparkles = ""
    for k in range(8):
        a = k * math.pi / 4 + t * 0.6
        r = s * (0.28 + 0.18 * t)
        x, y = s / 2 + r * math.cos(a), s / 2 + r * math.sin(a)
        size = s * (0.05 - 0.02 * t)
        sparkles += (f'<path d="M{x},{y - size} L{x + size*0.3},{y} L{x},{y + size} L{x - size*0.3},{y} Z" '
                     f'fill="#fff6a0" fill-opacity="{1 - 0.5 * t:.2f}"/>')
    inner = _shape(name, main, edge, accent, s)
    out = (sparkles + f'<g transform="translate({s/2},{s/2}) rotate({angle:.1f}) scale({scale:.3f}) '
           f'translate({-s/2},{-s/2})">{inner}</g>')
    return svg.document(s, s, out)


def overlay(name):
    """What stays on the receiver's picture: the gift small at its top."""
    _, main, edge, accent = _find(name)
    s = ICON_SIZE
    inner = _shape(name, main, edge, accent, s)
    out = f'<g transform="translate({s*0.25},0) scale(0.5)">{inner}</g>'
    return svg.document(s, s, out)
