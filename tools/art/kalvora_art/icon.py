"""The application icon: three fanned cards on a felt tile with a gold rim.

One drawing on a 256 x 256 grid, written at any pixel size so each size of
the icon theme is rendered from the outline rather than scaled from another
picture. It has no text, so it looks the same wherever it is rendered.
"""

from . import svg

GRID = 256
# The sizes desktop icon themes look for (share/icons/hicolor/NxN/apps).
SIZES = (16, 22, 24, 32, 48, 64, 128, 256, 512)


def _card(angle, suit):
    """A card of the fan, turned about the fan's foot below the tile centre."""
    w, h = 84, 118
    x, y = GRID / 2 - w / 2, 58
    colour = svg.suit_colour(suit)
    return (
        f'<g transform="rotate({angle} {GRID / 2} 214)">'
        f'<rect x="{x + 2}" y="{y + 4}" width="{w}" height="{h}" rx="10" fill="#000000" fill-opacity="0.3"/>'
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="10" fill="url(#paper)" '
        f'stroke="#c9c2b0" stroke-width="2"/>'
        + svg.suit(suit, GRID / 2, y + h / 2 - 4, 52, colour)
        + svg.suit(suit, x + 16, y + 18, 16, colour)
        + "</g>"
    )


def icon(size):
    defs = (
        svg.radial("felt", [(0, "#2f9a5c"), (0.7, "#1c6b3d"), (1, "#0f4526")], cy=0.42, r=0.65)
        + svg.linear("rim", [(0, "#f6d37a"), (0.5, svg.GOLD), (1, svg.GOLD_DARK)])
        + svg.linear("paper", [(0, "#ffffff"), (1, "#efe9da")])
    )
    body = [
        f'<rect x="8" y="8" width="240" height="240" rx="44" fill="url(#rim)"/>',
        f'<rect x="18" y="18" width="220" height="220" rx="36" fill="url(#felt)"/>',
        _card(-24, "Spade"),
        _card(0, "Heart"),
        _card(24, "Diamond"),
        # A chip at the fan's foot holds the cards together at small sizes.
        f'<circle cx="{GRID / 2}" cy="196" r="30" fill="{svg.RED}" stroke="#ffffff" stroke-width="6" '
        f'stroke-dasharray="12 9"/>',
        f'<circle cx="{GRID / 2}" cy="196" r="17" fill="#8f1f1b"/>',
    ]
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" '
        f'viewBox="0 0 {GRID} {GRID}"><defs>{defs}</defs>{"".join(body)}</svg>'
    )
