"""The leaderboard's medals and online dots, and the news offer picture the
devserver hands out."""

from . import svg

MEDAL_SIZE = 96
DOT_SIZE = 32
OFFER_SIZE = (800, 400)

# Medal colours: (light, body, dark, ribbon).
MEDALS = {
    "Gold": ("#fff1a8", "#f2b526", "#8a5a06", "#c8102e"),
    "Silver": ("#ffffff", "#c4ccd4", "#6d7680", "#1c5aa6"),
    "Brown": ("#f3c79a", "#c0793a", "#6e3d14", "#237a2a"),
}


def medal(name):
    light, body, dark, ribbon = MEDALS[name]
    s = MEDAL_SIZE
    c = s / 2
    defs = svg.radial("face", [(0, light), (0.7, body), (1, dark)], cx=0.4, cy=0.35, r=0.7)
    rank = {"Gold": "1", "Silver": "2", "Brown": "3"}[name]
    out = (
        f'<path d="M{c - 22},4 L{c - 6},40 L{c + 6},40 L{c + 22},4 Z" fill="{ribbon}"/>'
        f'<circle cx="{c}" cy="{c + 12}" r="{c - 14}" fill="url(#face)" stroke="{dark}" '
        f'stroke-width="3"/>'
        + svg.text(c, c + 25, rank, 36, dark)
    )
    return svg.document(s, s, out, defs)


def dot(online):
    s = DOT_SIZE
    c = s / 2
    fill, edge = ("#4fe35a", "#1d7a24") if online else ("#8d949c", "#4b525a")
    out = f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="{fill}" stroke="{edge}" stroke-width="3"/>'
    return svg.document(s, s, out)


def offer():
    w, h = OFFER_SIZE
    defs = svg.linear("sky", [(0, "#3b1a6e"), (1, "#c8102e")])
    out = (
        f'<rect width="{w}" height="{h}" rx="24" fill="url(#sky)"/>'
        f'<circle cx="{w * 0.8}" cy="{h * 0.45}" r="120" fill="#f2b526" stroke="#8a5a06" '
        f'stroke-width="8"/>'
        + svg.text(w * 0.8, h * 0.45 + 30, "2x", 96, "#3b1a6e")
        + svg.text(w * 0.35, h * 0.42, "Weekend offer", 56, "#ffffff")
        + svg.text(w * 0.35, h * 0.62, "Double chips on every buy", 34, "#fff1a8")
    )
    return svg.document(w, h, out, defs)
