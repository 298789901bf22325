"""Built-in player pictures: five friendly faces per gender, 256 x 256.

Gender 1 looks male, gender 2 female. Each face is assembled from the same
parts (background, back hair, shoulders, head, front hair, features,
accessories) with its own skin tone, hair and clothes.
"""

from . import svg

SIZE = 256
COUNT = 5
GENDERS = (1, 2)

# (background top, background bottom, skin, skin shade, hair, shirt, shirt dark, style, extras)
_MALE = (
    ("#8fd3f4", "#4f9fd8", "#f1c6a0", "#dca67e", "#2b1d14", "#e5483f", "#a52c25", "short", ()),
    ("#ffd48a", "#f0a040", "#c68a5e", "#a96d44", "#1a1310", "#2f7fd8", "#1c5aa6", "side", ("moustache",)),
    ("#b9e8b0", "#5cb860", "#f6d2b5", "#e0ae8c", "#7a4a22", "#6b4fc4", "#4a338f", "curly", ("glasses",)),
    ("#f5b5c8", "#d96a8a", "#8a5a3c", "#6e4329", "#120d0a", "#f4c430", "#c29510", "fade", ("beard",)),
    ("#c9c3f5", "#7f74d8", "#e2b08a", "#c68e66", "#a9a9ad", "#2e9e55", "#1b6636", "side", ("glasses", "moustache")),
)
_FEMALE = (
    ("#f7c1d9", "#e07aa8", "#f1c6a0", "#dca67e", "#1e1511", "#8a3fc4", "#5a2386", "long", ("bindi", "earrings")),
    ("#b8e4f5", "#5ab0dc", "#f8d8be", "#e3b494", "#7a4a22", "#e5483f", "#a52c25", "bun", ()),
    ("#ffe08a", "#f3a93c", "#8a5a3c", "#6e4329", "#140f0c", "#2f7fd8", "#1c5aa6", "curly", ("earrings",)),
    ("#c7ecc4", "#6cc070", "#f6d2b5", "#e0ae8c", "#e6b94f", "#d8541e", "#a33c10", "bob", ()),
    ("#d5cff7", "#8d82de", "#c68a5e", "#a96d44", "#2b1d14", "#2e9e55", "#1b6636", "long", ("glasses", "earrings")),
)

_CX = 128
_HEAD_Y = 112


def _background(top, bottom):
    defs = svg.linear("bg", [(0, top), (1, bottom)])
    body = (
        f'<rect width="{SIZE}" height="{SIZE}" fill="url(#bg)"/>'
        f'<circle cx="{_CX}" cy="{_HEAD_Y - 6}" r="96" fill="#ffffff" fill-opacity="0.18"/>'
    )
    return defs, body


def _shoulders(shirt, shirt_dark, skin, skin_shade, female):
    neck_w = 30 if female else 36
    return (
        f'<rect x="{_CX - neck_w / 2}" y="{_HEAD_Y + 40}" width="{neck_w}" height="40" fill="{skin_shade}"/>'
        f'<path d="M28,256 C30,206 62,184 {_CX - 26},178 L{_CX + 26},178 C194,184 226,206 228,256 Z" '
        f'fill="{shirt}"/>'
        f'<path d="M{_CX - 26},178 Q{_CX},{214 if female else 206} {_CX + 26},178 L{_CX + 18},176 '
        f'Q{_CX},{200 if female else 194} {_CX - 18},176 Z" fill="{skin}"/>'
        f'<path d="M{_CX - 26},178 Q{_CX},{214 if female else 206} {_CX + 26},178" fill="none" '
        f'stroke="{shirt_dark}" stroke-width="5" stroke-linecap="round"/>'
        f'<path d="M64,256 C66,228 72,214 80,206 M192,256 C190,228 184,214 176,206" fill="none" '
        f'stroke="{shirt_dark}" stroke-width="4" stroke-opacity="0.6"/>'
    )


def _head(skin, skin_shade):
    return (
        f'<ellipse cx="{_CX - 44}" cy="{_HEAD_Y + 6}" rx="10" ry="14" fill="{skin_shade}"/>'
        f'<ellipse cx="{_CX + 44}" cy="{_HEAD_Y + 6}" rx="10" ry="14" fill="{skin_shade}"/>'
        f'<ellipse cx="{_CX}" cy="{_HEAD_Y}" rx="46" ry="54" fill="{skin}"/>'
    )


def _features(skin_shade, female, extras):
    ey = _HEAD_Y + 2
    out = [
        # Eyes with a highlight, brows, a small nose and a smile.
        f'<ellipse cx="{_CX - 17}" cy="{ey}" rx="6" ry="7.5" fill="#2a1d16"/>',
        f'<ellipse cx="{_CX + 17}" cy="{ey}" rx="6" ry="7.5" fill="#2a1d16"/>',
        f'<circle cx="{_CX - 15}" cy="{ey - 3}" r="2.2" fill="#ffffff"/>',
        f'<circle cx="{_CX + 19}" cy="{ey - 3}" r="2.2" fill="#ffffff"/>',
        f'<path d="M{_CX - 27},{ey - 15} Q{_CX - 17},{ey - 21} {_CX - 8},{ey - 15}" fill="none" '
        f'stroke="#3a2618" stroke-width="{3 if female else 4.5}" stroke-linecap="round"/>',
        f'<path d="M{_CX + 8},{ey - 15} Q{_CX + 17},{ey - 21} {_CX + 27},{ey - 15}" fill="none" '
        f'stroke="#3a2618" stroke-width="{3 if female else 4.5}" stroke-linecap="round"/>',
        f'<path d="M{_CX - 4},{ey + 16} Q{_CX},{ey + 20} {_CX + 4},{ey + 16}" fill="none" '
        f'stroke="{skin_shade}" stroke-width="3" stroke-linecap="round"/>',
        f'<circle cx="{_CX - 28}" cy="{ey + 20}" r="8" fill="#f08a8a" fill-opacity="0.35"/>',
        f'<circle cx="{_CX + 28}" cy="{ey + 20}" r="8" fill="#f08a8a" fill-opacity="0.35"/>',
    ]
    if female:
        out.append(
            f'<path d="M{_CX - 16},{ey + 28} Q{_CX},{ey + 42} {_CX + 16},{ey + 28} '
            f'Q{_CX},{ey + 34} {_CX - 16},{ey + 28} Z" fill="#d2455a" stroke="#b23347" '
            f'stroke-width="2" stroke-linejoin="round"/>'
        )
        out.append(
            f'<path d="M{_CX - 23},{ey - 6} L{_CX - 26},{ey - 10} M{_CX + 23},{ey - 6} L{_CX + 26},{ey - 10}" '
            f'stroke="#2a1d16" stroke-width="2.5" stroke-linecap="round"/>'
        )
    else:
        out.append(
            f'<path d="M{_CX - 16},{ey + 28} Q{_CX},{ey + 42} {_CX + 16},{ey + 28}" fill="none" '
            f'stroke="#8a3b2e" stroke-width="4" stroke-linecap="round"/>'
        )
    return "".join(out)


def _hair_back(style, hair):
    if style == "long":
        return (
            f'<path d="M{_CX - 52},{_HEAD_Y - 10} C{_CX - 64},{_HEAD_Y + 50} {_CX - 62},{_HEAD_Y + 96} '
            f'{_CX - 44},{_HEAD_Y + 116} L{_CX + 44},{_HEAD_Y + 116} C{_CX + 62},{_HEAD_Y + 96} '
            f'{_CX + 64},{_HEAD_Y + 50} {_CX + 52},{_HEAD_Y - 10} Z" fill="{hair}"/>'
        )
    if style == "bob":
        return (
            f'<path d="M{_CX - 54},{_HEAD_Y - 10} C{_CX - 62},{_HEAD_Y + 30} {_CX - 60},{_HEAD_Y + 52} '
            f'{_CX - 48},{_HEAD_Y + 60} L{_CX + 48},{_HEAD_Y + 60} C{_CX + 60},{_HEAD_Y + 52} '
            f'{_CX + 62},{_HEAD_Y + 30} {_CX + 54},{_HEAD_Y - 10} Z" fill="{hair}"/>'
        )
    if style == "bun":
        return f'<circle cx="{_CX}" cy="{_HEAD_Y - 62}" r="24" fill="{hair}"/>'
    if style == "curly" and hair != "#7a4a22":
        # The long curly style frames the face on both sides.
        return "".join(
            f'<circle cx="{_CX + dx}" cy="{_HEAD_Y + dy}" r="16" fill="{hair}"/>'
            for dx, dy in ((-50, 0), (-54, 24), (-50, 48), (50, 0), (54, 24), (50, 48))
        )
    return ""


def _hair_front(style, hair):
    top = _HEAD_Y - 54
    if style == "short":
        return (
            f'<path d="M{_CX - 47},{_HEAD_Y - 6} C{_CX - 52},{top - 30} {_CX + 52},{top - 30} '
            f'{_CX + 47},{_HEAD_Y - 6} C{_CX + 40},{top + 24} {_CX + 10},{top + 16} {_CX - 6},{top + 22} '
            f'C{_CX - 24},{top + 28} {_CX - 40},{top + 26} {_CX - 47},{_HEAD_Y - 6} Z" fill="{hair}"/>'
        )
    if style == "side":
        return (
            f'<path d="M{_CX - 47},{_HEAD_Y - 2} C{_CX - 56},{top - 30} {_CX + 56},{top - 32} '
            f'{_CX + 47},{_HEAD_Y - 2} C{_CX + 44},{top + 30} {_CX + 30},{top + 20} {_CX + 16},{top + 14} '
            f'C{_CX - 10},{top + 30} {_CX - 40},{top + 30} {_CX - 47},{_HEAD_Y - 2} Z" fill="{hair}"/>'
            f'<path d="M{_CX + 16},{top + 14} C{_CX + 4},{top + 4} {_CX - 10},{top} {_CX - 24},{top + 2}" '
            f'fill="none" stroke="#ffffff" stroke-opacity="0.18" stroke-width="3"/>'
        )
    if style == "curly":
        curls = [(-40, -30), (-28, -46), (-10, -54), (10, -54), (28, -46), (40, -30), (46, -12), (-46, -12)]
        return "".join(
            f'<circle cx="{_CX + dx}" cy="{_HEAD_Y + dy}" r="17" fill="{hair}"/>' for dx, dy in curls
        ) + f'<ellipse cx="{_CX}" cy="{_HEAD_Y - 38}" rx="38" ry="16" fill="{hair}"/>'
    if style == "fade":
        return (
            f'<path d="M{_CX - 46},{_HEAD_Y - 12} C{_CX - 48},{top - 24} {_CX + 48},{top - 24} '
            f'{_CX + 46},{_HEAD_Y - 12} C{_CX + 36},{top + 12} {_CX - 36},{top + 12} {_CX - 46},{_HEAD_Y - 12} Z" '
            f'fill="{hair}"/>'
        )
    if style in ("long", "bob", "bun"):
        # A parting with two swept sides over the forehead.
        return (
            f'<path d="M{_CX - 50},{_HEAD_Y + 6} C{_CX - 58},{top - 30} {_CX + 58},{top - 30} '
            f'{_CX + 50},{_HEAD_Y + 6} C{_CX + 44},{top + 30} {_CX + 18},{top + 14} {_CX + 4},{top + 6} '
            f'C{_CX - 12},{top + 22} {_CX - 40},{top + 30} {_CX - 50},{_HEAD_Y + 6} Z" fill="{hair}"/>'
        )
    return ""


def _extras(extras, hair):
    ey = _HEAD_Y + 2
    out = []
    if "beard" in extras:
        out.append(
            f'<path d="M{_CX - 44},{_HEAD_Y + 8} C{_CX - 40},{_HEAD_Y + 56} {_CX - 16},{_HEAD_Y + 62} '
            f'{_CX},{_HEAD_Y + 62} C{_CX + 16},{_HEAD_Y + 62} {_CX + 40},{_HEAD_Y + 56} {_CX + 44},{_HEAD_Y + 8} '
            f'C{_CX + 36},{_HEAD_Y + 30} {_CX + 22},{_HEAD_Y + 26} {_CX},{_HEAD_Y + 26} '
            f'C{_CX - 22},{_HEAD_Y + 26} {_CX - 36},{_HEAD_Y + 30} {_CX - 44},{_HEAD_Y + 8} Z" '
            f'fill="{hair}" fill-opacity="0.92"/>'
            f'<path d="M{_CX - 14},{ey + 31} Q{_CX},{ey + 40} {_CX + 14},{ey + 31}" fill="none" '
            f'stroke="#f2e6da" stroke-width="3" stroke-linecap="round"/>'
        )
    if "moustache" in extras:
        out.append(
            f'<path d="M{_CX - 22},{ey + 27} C{_CX - 14},{ey + 18} {_CX - 4},{ey + 20} {_CX},{ey + 24} '
            f'C{_CX + 4},{ey + 20} {_CX + 14},{ey + 18} {_CX + 22},{ey + 27} C{_CX + 12},{ey + 26} '
            f'{_CX + 4},{ey + 28} {_CX},{ey + 27} C{_CX - 4},{ey + 28} {_CX - 12},{ey + 26} {_CX - 22},{ey + 27} Z" '
            f'fill="{hair}"/>'
        )
    if "glasses" in extras:
        out.append(
            f'<circle cx="{_CX - 18}" cy="{ey}" r="14" fill="#ffffff" fill-opacity="0.15" '
            f'stroke="#2d2a32" stroke-width="4"/>'
            f'<circle cx="{_CX + 18}" cy="{ey}" r="14" fill="#ffffff" fill-opacity="0.15" '
            f'stroke="#2d2a32" stroke-width="4"/>'
            f'<path d="M{_CX - 4},{ey - 2} Q{_CX},{ey - 6} {_CX + 4},{ey - 2}" fill="none" '
            f'stroke="#2d2a32" stroke-width="4"/>'
            f'<path d="M{_CX - 32},{ey - 2} L{_CX - 44},{ey - 6} M{_CX + 32},{ey - 2} L{_CX + 44},{ey - 6}" '
            f'stroke="#2d2a32" stroke-width="4" stroke-linecap="round"/>'
        )
    if "bindi" in extras:
        out.append(f'<circle cx="{_CX}" cy="{ey - 22}" r="4" fill="#c8102e"/>')
    if "earrings" in extras:
        out.append(
            f'<circle cx="{_CX - 45}" cy="{_HEAD_Y + 24}" r="5" fill="{svg.GOLD}" stroke="#a8741a" stroke-width="1.5"/>'
            f'<circle cx="{_CX + 45}" cy="{_HEAD_Y + 24}" r="5" fill="{svg.GOLD}" stroke="#a8741a" stroke-width="1.5"/>'
        )
    return "".join(out)


def avatar(gender, index):
    """Picture of built-in avatar `index` (1..5) of `gender` (1 or 2)."""
    female = gender == 2
    top, bottom, skin, shade, hair, shirt, shirt_dark, style, extras = (
        _FEMALE if female else _MALE)[index - 1]
    defs, body = _background(top, bottom)
    body += _hair_back(style, hair)
    body += _shoulders(shirt, shirt_dark, skin, shade, female)
    body += _head(skin, shade)
    body += _features(shade, female, extras)
    body += _hair_front(style, hair)
    body += _extras(extras, hair)
    return svg.document(SIZE, SIZE, body, defs)
