"""The voice chat's controls at the table: the push-to-talk button (a
microphone on a round button whose ring the game fills radially), the speaker
switch in its two states, and the mark a seat shows while its player speaks."""

from . import svg

BUTTON = 128
SWITCH = 96
MARK = 64


def _microphone(c, top, scale, fill, stroke):
    """A microphone: capsule, cradle and stand, centred on x = c."""
    w, h = 26 * scale, 44 * scale
    x, y = c - w / 2, top
    cradle_r = 22 * scale
    cy = y + h * 0.62
    return (
        f'<rect x="{x:.1f}" y="{y:.1f}" width="{w:.1f}" height="{h:.1f}" rx="{w / 2:.1f}" '
        f'fill="{fill}" stroke="{stroke}" stroke-width="{2 * scale:.1f}"/>'
        f'<path d="M{c - cradle_r:.1f},{cy:.1f} A{cradle_r:.1f},{cradle_r:.1f} 0 0 0 '
        f'{c + cradle_r:.1f},{cy:.1f}" fill="none" stroke="{fill}" stroke-width="{5 * scale:.1f}" '
        f'stroke-linecap="round"/>'
        f'<line x1="{c:.1f}" y1="{cy + cradle_r:.1f}" x2="{c:.1f}" y2="{cy + cradle_r + 10 * scale:.1f}" '
        f'stroke="{fill}" stroke-width="{5 * scale:.1f}" stroke-linecap="round"/>'
        f'<line x1="{c - 12 * scale:.1f}" y1="{cy + cradle_r + 11 * scale:.1f}" '
        f'x2="{c + 12 * scale:.1f}" y2="{cy + cradle_r + 11 * scale:.1f}" stroke="{fill}" '
        f'stroke-width="{5 * scale:.1f}" stroke-linecap="round"/>'
    )


def push_to_talk():
    s = BUTTON
    c = s / 2
    defs = (
        svg.radial("body", [(0, "#5fd0ff"), (0.7, "#2f84dc"), (1, "#1c5aa6")], cx=0.4, cy=0.35, r=0.7)
        + svg.blur("shadow", 3)
    )
    out = (
        f'<circle cx="{c}" cy="{c + 4}" r="{c - 8}" fill="#000000" fill-opacity="0.4" '
        f'filter="url(#shadow)"/>'
        f'<circle cx="{c}" cy="{c}" r="{c - 8}" fill="url(#body)" stroke="#113c73" stroke-width="3"/>'
        + _microphone(c, 28, 1.0, "#ffffff", "#113c73")
    )
    return svg.document(s, s, out, defs)


def fill_ring():
    """A white ring around the button, tinted and filled radially by the game."""
    s = BUTTON
    c = s / 2
    return svg.document(
        s, s, f'<circle cx="{c}" cy="{c}" r="{c - 5}" fill="none" stroke="#ffffff" stroke-width="8"/>')


def _speaker(on):
    s = SWITCH
    defs = svg.linear("plate", [(0, "#3a4a5c"), (1, "#17212c")])
    out = (
        f'<rect x="4" y="4" width="{s - 8}" height="{s - 8}" rx="20" fill="url(#plate)" '
        f'stroke="#c9a24a" stroke-width="3"/>'
        # The speaker's body and cone.
        f'<path d="M20,38 L32,38 L48,24 L48,72 L32,58 L20,58 Z" fill="#ffffff"/>'
    )
    if on:
        for r, opacity in ((12, 1), (22, 0.8)):
            out += (
                f'<path d="M{54 + r * 0.2:.1f},{48 - r:.1f} A{r},{r} 0 0 1 {54 + r * 0.2:.1f},{48 + r:.1f}" '
                f'fill="none" stroke="#7fdc6a" stroke-opacity="{opacity}" stroke-width="5" '
                f'stroke-linecap="round"/>'
            )
    else:
        out += (
            '<line x1="56" y1="36" x2="78" y2="60" stroke="#ff6a55" stroke-width="6" stroke-linecap="round"/>'
            '<line x1="78" y1="36" x2="56" y2="60" stroke="#ff6a55" stroke-width="6" stroke-linecap="round"/>'
        )
    return svg.document(s, s, out, defs)


def speaker_on():
    return _speaker(True)


def speaker_off():
    return _speaker(False)


def speaking():
    """Sound waves on a green disc, shown on the seat of a player talking."""
    s = MARK
    c = s / 2
    out = f'<circle cx="{c}" cy="{c}" r="{c - 3}" fill="#2e9e43" stroke="#ffffff" stroke-width="3"/>'
    for x, h in ((18, 10), (26, 22), (34, 30), (42, 20), (50, 10)):
        out += (f'<line x1="{x - 2}" y1="{c - h / 2}" x2="{x - 2}" y2="{c + h / 2}" stroke="#ffffff" '
                f'stroke-width="5" stroke-linecap="round"/>')
    return svg.document(s, s, out)
