"""The house video ads: short animations of the game's own, drawn frame by
frame, that the local ad provider plays full screen where a phone would show
an ad network's video. Each ad is FRAMES frames played at FPS."""

import math

from . import svg

WIDTH, HEIGHT = 640, 360
FPS = 6
FRAMES = 30  # five seconds

# Ad name -> its background colours (top, bottom).
ADS = {
    "ThreeAces": ("#0f5132", "#062a1a"),
    "DailyWheel": ("#2a0f4a", "#12062a"),
}


def _ease(t):
    return 1 - (1 - t) ** 3


def _card(x, y, w, rank, suit, angle, flipped):
    h = 140
    if not flipped:
        face = (f'<rect x="{-w/2}" y="{-h/2}" width="{w}" height="{h}" rx="8" fill="#23408e" stroke="#ffffff" stroke-width="4"/>'
                f'<rect x="{-w/2 + 10}" y="{-h/2 + 10}" width="{w - 20}" height="{h - 20}" rx="5" fill="none" '
                f'stroke="#e0a526" stroke-width="3"/>')
    else:
        colour = svg.suit_colour(suit)
        face = (f'<rect x="{-w/2}" y="{-h/2}" width="{w}" height="{h}" rx="8" fill="#ffffff" stroke="#333" stroke-width="2"/>'
                + svg.text(-w/2 + 16, -h/2 + 30, rank, 26, colour)
                + f'<g transform="scale({w / 100:.3f},1)">' + svg.suit(suit, 0, 6, 55, fill=colour) + "</g>")
    return f'<g transform="translate({x:.1f},{y:.1f}) rotate({angle:.1f})">{face}</g>'


def _chip(x, y, r, colour):
    return (f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r}" fill="{colour}" stroke="#ffffff" stroke-width="3" '
            f'stroke-dasharray="6 6"/>'
            f'<circle cx="{x:.1f}" cy="{y:.1f}" r="{r * 0.55:.1f}" fill="none" stroke="#ffffff" stroke-width="2"/>')


def _three_aces(t):
    """Three cards fan out and turn into three aces; chips rain; the title."""
    out = []
    for i, suit in enumerate(("Spade", "Heart", "Diamond")):
        start = 0.1 + 0.15 * i
        k = min(1.0, max(0.0, (t - start) / 0.2))
        fan = _ease(min(1.0, t / 0.3))
        x = WIDTH / 2 + (i - 1) * 110 * fan
        angle = (i - 1) * 12 * fan
        # The card turns over: it narrows to its edge and widens again face up.
        width = 100 * max(0.08, abs(1 - 2 * k))
        out.append(_card(x, 170, width, "A", suit, angle, k >= 0.5))
    for j in range(9):
        phase = (t * 1.6 + j * 0.37) % 1.0
        x = 40 + j * 70
        y = -30 + phase * (HEIGHT + 60)
        out.append(_chip(x, y, 16, ("#d23a34", "#2f6fd6", "#2e9e55")[j % 3]))
    alpha = min(1.0, max(0.0, (t - 0.5) / 0.2))
    out.append(svg.text(WIDTH / 2, 310, "TRAIL OF ACES!", 40, "#f6d27a", extra=f'fill-opacity="{alpha:.2f}"'))
    out.append(svg.text(WIDTH / 2, 345, "Play Kalvora with your friends", 22, "#ffffff",
                        extra=f'fill-opacity="{alpha:.2f}"'))
    return "".join(out)


def _daily_wheel(t):
    """A prize wheel spins down and stops; a shower of diamonds; the title."""
    c = (WIDTH / 2, 160)
    r = 110
    turn = 1440 * _ease(min(1.0, t / 0.7))
    colours = ("#d93a3a", "#f2b526", "#2f7fd8", "#3aa655", "#9b4fd0", "#f08a1c")
    wedges = []
    for k in range(12):
        a0, a1 = math.radians(k * 30 - 15), math.radians(k * 30 + 15)
        wedges.append(f'<path d="M0,0 L{r * math.sin(a0):.1f},{-r * math.cos(a0):.1f} '
                      f'A{r},{r} 0 0 1 {r * math.sin(a1):.1f},{-r * math.cos(a1):.1f} Z" '
                      f'fill="{colours[k % 6]}" stroke="#fff3c4" stroke-width="2"/>')
    out = [f'<circle cx="{c[0]}" cy="{c[1]}" r="{r + 12}" fill="#e0a526" stroke="#7a4c06" stroke-width="4"/>',
           f'<g transform="translate({c[0]},{c[1]}) rotate({turn:.1f})">{"".join(wedges)}</g>',
           f'<circle cx="{c[0]}" cy="{c[1]}" r="22" fill="#f2b526" stroke="#7a4c06" stroke-width="4"/>',
           f'<path d="M{c[0] - 16},{c[1] - r - 20} L{c[0] + 16},{c[1] - r - 20} L{c[0]},{c[1] - r + 8} Z" '
           f'fill="#d93a3a" stroke="#fff3c4" stroke-width="3"/>']
    if t > 0.7:
        k = (t - 0.7) / 0.3
        for j in range(10):
            a = j * 36 + 20
            d = 60 + 180 * k
            x = c[0] + d * math.cos(math.radians(a))
            y = c[1] + d * math.sin(math.radians(a)) * 0.6
            out.append(f'<path d="M{x:.1f},{y - 12:.1f} L{x + 10:.1f},{y:.1f} L{x:.1f},{y + 14:.1f} '
                       f'L{x - 10:.1f},{y:.1f} Z" fill="#7fe3ff" stroke="#1f8fd6" stroke-width="2"/>')
    out.append(svg.text(WIDTH / 2, 318, "SPIN EVERY DAY", 40, "#f6d27a"))
    out.append(svg.text(WIDTH / 2, 348, "Free chips and diamonds on the Kalvora wheel", 20, "#ffffff"))
    return "".join(out)


def frame(name, index):
    top, bottom = ADS[name]
    t = index / (FRAMES - 1)
    defs = svg.linear("bg", [(0, top), (1, bottom)])
    body = f'<rect width="{WIDTH}" height="{HEIGHT}" fill="url(#bg)"/>'
    body += _three_aces(t) if name == "ThreeAces" else _daily_wheel(t)
    return svg.document(WIDTH, HEIGHT, body, defs)
