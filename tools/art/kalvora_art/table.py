"""The seat's table pieces: status badges that pop over a seat, the small
status icons that stay beside the picture, the chat bubble, the default gift
badge and the outline of an empty seat."""

from . import svg

BADGE_SIZE = (260, 88)
ICON_SIZE = 72
BUBBLE_SIZE = (440, 170)
GIFT_SIZE = 84
EMPTY_SEAT_SIZE = 200
COUNT_SIZE = 220

# Badge name -> (label, top colour, bottom colour, edge).
BADGES = {
    "Blind": ("BLIND", "#5aa6ff", "#1f5fc4", "#0f3a80"),
    "Chaal": ("CHAAL", "#74dc6a", "#2c9a3a", "#175c20"),
    "Seen": ("SEEN", "#5fe0d8", "#178f96", "#0b5559"),
    "Pack": ("PACKED", "#c3c8cf", "#6d747d", "#41464d"),
    "Show": ("SHOW", "#ffc061", "#e07716", "#8f4506"),
    "SShow": ("SIDE SHOW", "#cf8cff", "#7b35c4", "#4a1a80"),
    "Win": ("WON", "#fff0a0", "#e8a81c", "#8a5a06"),
    "Accept": ("ACCEPTED", "#74dc6a", "#2c9a3a", "#175c20"),
    "Decline": ("DECLINED", "#ff8a72", "#d2382c", "#7a1610"),
}

# Icon name -> (disc colour, edge colour).
ICONS = {
    "Blind": ("#2f7fe0", "#0f3a80"),
    "Chaal": ("#2c9a3a", "#175c20"),
    "Seen": ("#178f96", "#0b5559"),
    "Pack": ("#6d747d", "#41464d"),
    "Show": ("#e07716", "#8f4506"),
    "SShow": ("#7b35c4", "#4a1a80"),
}


def badge(name):
    label, top, bottom, edge = BADGES[name]
    w, h = BADGE_SIZE
    r = (h - 16) / 2
    defs = (
        svg.linear("body", [(0, top), (1, bottom)])
        + svg.linear("gloss", [(0, "#ffffff", 0.5), (1, "#ffffff", 0)])
        + svg.blur("shadow", 3)
    )
    size = 38 if len(label) <= 6 else 31
    out = (
        f'<rect x="8" y="12" width="{w - 16}" height="{h - 18}" rx="{r}" fill="#000000" '
        f'fill-opacity="0.45" filter="url(#shadow)"/>'
        f'<rect x="6" y="6" width="{w - 12}" height="{h - 18}" rx="{r}" fill="url(#body)" '
        f'stroke="{edge}" stroke-width="3"/>'
        f'<rect x="18" y="10" width="{w - 36}" height="{(h - 18) * 0.4:.1f}" rx="{r - 8}" '
        f'fill="url(#gloss)"/>'
        + svg.text(w / 2 + 1, h / 2 + 11, label, size, edge, extra='fill-opacity="0.6"')
        + svg.text(w / 2, h / 2 + 9, label, size, "#ffffff")
    )
    return svg.document(w, h, out, defs)


def _eye(c, open_):
    if open_:
        return (
            f'<path d="M{c - 22},{c} Q{c},{c - 20} {c + 22},{c} Q{c},{c + 20} {c - 22},{c} Z" '
            f'fill="#ffffff"/>'
            f'<circle cx="{c}" cy="{c}" r="8" fill="#0b3f44"/>'
            f'<circle cx="{c - 3}" cy="{c - 3}" r="2.5" fill="#ffffff"/>'
        )
    lashes = "".join(
        f'<line x1="{c + dx}" y1="{c + 4 + abs(dx) * 0.15:.1f}" x2="{c + dx * 1.25:.1f}" '
        f'y2="{c + 12:.1f}" stroke="#ffffff" stroke-width="3" stroke-linecap="round"/>'
        for dx in (-14, -5, 5, 14)
    )
    return (
        f'<path d="M{c - 22},{c - 2} Q{c},{c + 16} {c + 22},{c - 2}" fill="none" stroke="#ffffff" '
        f'stroke-width="4" stroke-linecap="round"/>' + lashes
    )


def _card(x, y, w, h, angle, fill="#ffffff", mark=""):
    return (
        f'<g transform="rotate({angle} {x + w / 2} {y + h / 2})">'
        f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="4" fill="{fill}" stroke="#333333" '
        f'stroke-width="1.5"/>{mark}</g>'
    )


def icon(name):
    disc, edge = ICONS[name]
    s = ICON_SIZE
    c = s / 2
    defs = svg.radial("disc", [(0, "#ffffff", 0.35), (1, "#ffffff", 0)], cx=0.35, cy=0.3, r=0.7)
    out = [
        f'<circle cx="{c}" cy="{c + 2}" r="{c - 3}" fill="#000000" fill-opacity="0.4"/>',
        f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="{disc}" stroke="{edge}" stroke-width="3"/>',
        f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="url(#disc)"/>',
    ]
    if name == "Blind":
        out.append(_eye(c, False))
    elif name == "Seen":
        out.append(_eye(c, True))
    elif name == "Chaal":
        for i in range(3):
            y = c + 12 - i * 9
            out.append(f'<ellipse cx="{c}" cy="{y}" rx="16" ry="6" fill="#f2c230" stroke="#8a5a06" '
                       f'stroke-width="2"/>')
    elif name == "Pack":
        out.append(_card(c - 12, c - 17, 24, 34, -8, "#e9ecef",
                         f'<path d="M{c - 7},{c - 9} L{c + 7},{c + 9} M{c + 7},{c - 9} L{c - 7},{c + 9}" '
                         f'stroke="#c8102e" stroke-width="4" stroke-linecap="round"/>'))
    elif name == "Show":
        out.append(_card(c - 20, c - 15, 22, 30, -16))
        out.append(_card(c - 11, c - 17, 22, 30, 0))
        out.append(_card(c - 2, c - 15, 22, 30, 16, mark=svg.suit("Heart", c + 9, c - 1, 12)))
    elif name == "SShow":
        for y, d in ((c - 7, 1), (c + 7, -1)):
            x0, x1 = (c - 18, c + 14) if d > 0 else (c + 18, c - 14)
            out.append(f'<line x1="{x0}" y1="{y}" x2="{x1}" y2="{y}" stroke="#ffffff" '
                       f'stroke-width="4" stroke-linecap="round"/>')
            out.append(f'<path d="M{x1},{y - 7} L{x1 + 8 * d},{y} L{x1},{y + 7} Z" fill="#ffffff"/>')
    return svg.document(s, s, "".join(out), defs)


def chat_bubble():
    """A speech bubble with its tail at the bottom left, towards the seat."""
    w, h = BUBBLE_SIZE
    r = 28
    body_h = h - 34
    shape = (
        f"M{8 + r},8 L{w - 8 - r},8 Q{w - 8},8 {w - 8},{8 + r} L{w - 8},{body_h - r} "
        f"Q{w - 8},{body_h} {w - 8 - r},{body_h} L96,{body_h} L52,{h - 6} L60,{body_h} "
        f"L{8 + r},{body_h} Q8,{body_h} 8,{body_h - r} L8,{8 + r} Q8,8 {8 + r},8 Z"
    )
    defs = svg.linear("paper", [(0, "#ffffff"), (1, "#e9edf2")]) + svg.blur("shadow", 3)
    out = (
        f'<path d="{shape}" fill="#000000" fill-opacity="0.35" transform="translate(0,4)" '
        f'filter="url(#shadow)"/>'
        f'<path d="{shape}" fill="url(#paper)" stroke="#9aa3ad" stroke-width="2.5" '
        f'stroke-linejoin="round"/>'
    )
    return svg.document(w, h, out, defs)


def gift_badge():
    """A wrapped present: the seat's gift badge while no gift is shown."""
    s = GIFT_SIZE
    defs = svg.linear("box", [(0, "#ff6b8a"), (1, "#c21f4a")]) + svg.blur("shadow", 2)
    out = (
        f'<rect x="14" y="36" width="{s - 28}" height="{s - 44}" rx="5" fill="#000000" '
        f'fill-opacity="0.35" filter="url(#shadow)" transform="translate(0,3)"/>'
        f'<rect x="14" y="36" width="{s - 28}" height="{s - 44}" rx="5" fill="url(#box)" '
        f'stroke="#7a0f2c" stroke-width="2"/>'
        f'<rect x="9" y="26" width="{s - 18}" height="14" rx="4" fill="#e23a5f" stroke="#7a0f2c" '
        f'stroke-width="2"/>'
        f'<rect x="{s / 2 - 6}" y="26" width="12" height="{s - 34}" fill="#f6d27a" stroke="#8a5a06" '
        f'stroke-width="1.5"/>'
        f'<path d="M{s / 2},27 C{s / 2 - 24},4 {s / 2 - 30},26 {s / 2},27 Z" fill="#f6d27a" '
        f'stroke="#8a5a06" stroke-width="2"/>'
        f'<path d="M{s / 2},27 C{s / 2 + 24},4 {s / 2 + 30},26 {s / 2},27 Z" fill="#f6d27a" '
        f'stroke="#8a5a06" stroke-width="2"/>'
    )
    return svg.document(s, s, out, defs)


def empty_seat():
    """The outline of a seat nobody sits in: a faint dashed rounded square
    with a chair's back."""
    s = EMPTY_SEAT_SIZE
    out = (
        f'<rect x="8" y="8" width="{s - 16}" height="{s - 16}" rx="36" fill="#000000" '
        f'fill-opacity="0.25" stroke="#ffffff" stroke-opacity="0.35" stroke-width="4" '
        f'stroke-dasharray="16 12"/>'
        f'<path d="M{s * 0.32},{s * 0.7} L{s * 0.32},{s * 0.36} Q{s * 0.32},{s * 0.26} '
        f'{s * 0.42},{s * 0.26} L{s * 0.58},{s * 0.26} Q{s * 0.68},{s * 0.26} {s * 0.68},{s * 0.36} '
        f'L{s * 0.68},{s * 0.7}" fill="none" stroke="#ffffff" stroke-opacity="0.3" '
        f'stroke-width="8" stroke-linecap="round"/>'
        f'<line x1="{s * 0.26}" y1="{s * 0.62}" x2="{s * 0.74}" y2="{s * 0.62}" stroke="#ffffff" '
        f'stroke-opacity="0.3" stroke-width="8" stroke-linecap="round"/>'
    )
    return svg.document(s, s, out)



def count_number(n):
    """One number of the new-round countdown: a gold numeral on a dark glass
    disc with a bright rim, drawn large so it can grow to twice its size."""
    s = COUNT_SIZE
    c = s / 2
    defs = (
        svg.radial("disc", [(0, "#3a2a5c"), (0.75, "#1a1030"), (1, "#0b0618")], cx=0.45, cy=0.4, r=0.65)
        + svg.linear("gold", [(0, "#fff1a8"), (0.55, "#f2b526"), (1, "#b97a0c")])
        + svg.blur("shadow", 4)
    )
    out = (
        f'<circle cx="{c + 3}" cy="{c + 5}" r="{c - 12}" fill="#000000" fill-opacity="0.5" '
        f'filter="url(#shadow)"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 14}" fill="url(#disc)" stroke="url(#gold)" stroke-width="8"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 28}" fill="none" stroke="#ffffff" stroke-opacity="0.18" '
        f'stroke-width="3"/>'
        + svg.text(c + 3, c + 50, str(n), 150, "#000000", extra='fill-opacity="0.45"')
        + svg.text(c, c + 46, str(n), 150, "url(#gold)")
    )
    return svg.document(s, s, out, defs)
