"""SVG building blocks shared by every picture, and the rasteriser call.

Pictures are written as SVG text and turned into PNG by rsvg-convert, so the
drawing code stays declarative and the anti-aliasing is done by a proper
renderer. Only fonts from fonts-dejavu-core are named, so a fresh Debian
machine renders the same glyphs.
"""

import os
import subprocess

SANS = "DejaVu Sans"
SERIF = "DejaVu Serif"

RED = "#c8102e"
BLACK = "#16181d"
GOLD = "#e0a526"
GOLD_DARK = "#a8741a"
NAVY = "#23408e"


def document(width, height, body, defs=""):
    """A complete SVG document whose pixel size is the PNG's size."""
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" '
        f'xmlns:xlink="http://www.w3.org/1999/xlink" '
        f'width="{width}" height="{height}" viewBox="0 0 {width} {height}">'
        f"<defs>{defs}</defs>{body}</svg>"
    )


def linear(id_, stops, x1=0, y1=0, x2=0, y2=1):
    """A linear gradient; stops are (offset, colour[, opacity]) tuples."""
    return (
        f'<linearGradient id="{id_}" x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}">'
        + _stops(stops)
        + "</linearGradient>"
    )


def radial(id_, stops, cx=0.5, cy=0.5, r=0.5, fx=None, fy=None):
    fx = cx if fx is None else fx
    fy = cy if fy is None else fy
    return (
        f'<radialGradient id="{id_}" cx="{cx}" cy="{cy}" r="{r}" fx="{fx}" fy="{fy}">'
        + _stops(stops)
        + "</radialGradient>"
    )


def _stops(stops):
    out = []
    for stop in stops:
        offset, colour = stop[0], stop[1]
        opacity = stop[2] if len(stop) > 2 else 1
        out.append(f'<stop offset="{offset}" stop-color="{colour}" stop-opacity="{opacity}"/>')
    return "".join(out)


def blur(id_, deviation, extent=0.5):
    """A Gaussian blur filter with room around the shape for the soft edge."""
    pad = extent * 100
    return (
        f'<filter id="{id_}" x="-{pad}%" y="-{pad}%" width="{100 + 2 * pad}%" '
        f'height="{100 + 2 * pad}%"><feGaussianBlur stdDeviation="{deviation}"/></filter>'
    )


def text(x, y, content, size, fill, family=SANS, weight="bold", anchor="middle", extra=""):
    return (
        f'<text x="{x}" y="{y}" font-family="{family}" font-size="{size}" '
        f'font-weight="{weight}" fill="{fill}" text-anchor="{anchor}" {extra}>{content}</text>'
    )


# Suit outlines in a 100 x 100 box centred on the origin, drawn for this
# project. Pips, indices, icons and backgrounds all scale these.
SUIT_PATHS = {
    "Heart": (
        "M0,46 C-6,34 -50,10 -50,-17 C-50,-37 -37,-47 -25,-47 "
        "C-13,-47 -4,-40 0,-28 C4,-40 13,-47 25,-47 "
        "C37,-47 50,-37 50,-17 C50,10 6,34 0,46 Z"
    ),
    "Diamond": (
        "M0,-50 C10,-32 24,-14 38,0 C24,14 10,32 0,50 "
        "C-10,32 -24,14 -38,0 C-24,-14 -10,-32 0,-50 Z"
    ),
    "Spade": (
        "M0,-50 C8,-34 47,-16 47,10 C47,28 35,36 23,36 C13,36 6,31 3,24 "
        "C4,36 9,44 18,50 L-18,50 C-9,44 -4,36 -3,24 C-6,31 -13,36 -23,36 "
        "C-35,36 -47,28 -47,10 C-47,-16 -8,-34 0,-50 Z"
    ),
    "Club": (
        "M-22,-25 A22,22 0 1 1 22,-25 A22,22 0 1 1 -22,-25 Z M-47,10 A22,22 0 1 1 -3,10 A22,22 0 1 1 -47,10 Z M3,10 A22,22 0 1 1 47,10 A22,22 0 1 1 3,10 Z M-12,4 A12,12 0 1 1 12,4 A12,12 0 1 1 -12,4 Z M3,8 C3,30 9,43 18,50 L-18,50 C-9,43 -3,30 -3,8 Z"
    ),
}

SUITS = ("Club", "Diamond", "Heart", "Spade")


def suit_colour(suit):
    return RED if suit in ("Heart", "Diamond") else BLACK


def suit(name, x, y, size, fill=None, rotate=0, extra=""):
    """The suit shape centred at (x, y), size pixels tall."""
    fill = suit_colour(name) if fill is None else fill
    s = size / 100.0
    rot = f" rotate({rotate})" if rotate else ""
    return (
        f'<path d="{SUIT_PATHS[name]}" fill="{fill}" '
        f'transform="translate({x:.2f},{y:.2f}){rot} scale({s:.4f})" {extra}/>'
    )


def rasterise(svg_text, out_path, rsvg="rsvg-convert"):
    """Render the SVG to a PNG at its own pixel size; atomically replaces out_path."""
    os.makedirs(os.path.dirname(out_path), exist_ok=True)
    tmp = out_path + ".tmp"
    result = subprocess.run(
        [rsvg, "--format=png", "--output", tmp],
        input=svg_text.encode("utf-8"),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        check=False,
    )
    if result.returncode != 0:
        raise RuntimeError(f"{rsvg} failed for {out_path}: {result.stderr.decode(errors='replace')}")
    os.replace(tmp, out_path)
