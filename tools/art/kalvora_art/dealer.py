"""The table dealers: three drawn characters seen from the chest up, each in
four frames (standing, eyes closed, talking, clapping), a face for the dealer
lists, and the flying kiss.

The frames share one drawing and differ only in the eyes, the mouth and the
hands, so a frame change never makes the character jump. The lips sit at the
same point in every frame (the dealer template's "Lips" element is placed on
it): 130, 108 in the 260 x 260 picture, y down.
"""

from . import svg

SIZE = 260
FACE = 128

# Skin, hair, waistcoat, shirt, bow tie, and whether the hair is long.
LOOKS = {
    "Asha": ("#e0ac7e", "#2b1a12", "#7a1f2b", "#f4efe6", "#d9a62b", True),
    "Ravi": ("#c68a5c", "#1c1410", "#1f3f6e", "#f4efe6", "#b3202a", False),
    "Meera": ("#f0c29a", "#6b3a1e", "#2d5a3a", "#f4efe6", "#7b2f8f", True),
}
FRAMES = ("Idle", "Blink", "Talk", "Clap")


def _eyes(skin, closed):
    if closed:
        return ('<path d="M106,92 q8,5 16,0 M138,92 q8,5 16,0" stroke="#2a1a10" '
                'stroke-width="3" fill="none" stroke-linecap="round"/>')
    out = []
    for x in (114, 146):
        out.append(f'<ellipse cx="{x}" cy="90" rx="7" ry="8" fill="#ffffff"/>')
        out.append(f'<circle cx="{x + 1}" cy="91" r="4.5" fill="#3a2414"/>')
        out.append(f'<circle cx="{x + 2.5}" cy="89" r="1.5" fill="#ffffff"/>')
    out.append('<path d="M104,78 q10,-6 20,0 M136,78 q10,-6 20,0" stroke="#2a1a10" '
               'stroke-width="3" fill="none" stroke-linecap="round"/>')
    return "".join(out)


def _mouth(talking):
    if talking:
        return ('<ellipse cx="130" cy="110" rx="10" ry="8" fill="#6e1f24"/>'
                '<ellipse cx="130" cy="114" rx="6" ry="3" fill="#d8626b"/>')
    return ('<path d="M118,106 q12,10 24,0" stroke="#a8323c" stroke-width="4" fill="none" '
            'stroke-linecap="round"/>')


def _hands(skin, clap):
    if clap:
        # Both hands together in front of the chest.
        return (f'<ellipse cx="122" cy="196" rx="15" ry="22" fill="{skin}" stroke="#00000033"/>'
                f'<ellipse cx="138" cy="196" rx="15" ry="22" fill="{skin}" stroke="#00000033"/>'
                '<path d="M130,176 v40" stroke="#00000033" stroke-width="2"/>')
    # Hands resting on the table edge, apart.
    return (f'<ellipse cx="64" cy="236" rx="22" ry="13" fill="{skin}" stroke="#00000033"/>'
            f'<ellipse cx="196" cy="236" rx="22" ry="13" fill="{skin}" stroke="#00000033"/>')


def _character(name, frame):
    skin, hair, vest, shirt, tie, long_hair = LOOKS[name]
    defs = svg.radial(f"glow{name}", [(0, "#ffffff", 0.25), (1, "#ffffff", 0)], cx=0.5, cy=0.4,
                      r=0.6)
    out = [f'<rect x="0" y="0" width="{SIZE}" height="{SIZE}" fill="url(#glow{name})"/>']
    if long_hair:
        out.append(f'<path d="M78,84 q-6,70 14,96 h76 q20,-26 14,-96 z" fill="{hair}"/>')
    # Shoulders and body.
    out.append(f'<path d="M30,260 q0,-80 60,-92 h80 q60,12 60,92 z" fill="{shirt}"/>')
    out.append(f'<path d="M30,260 q0,-80 60,-92 l22,0 l18,92 z" fill="{vest}"/>')
    out.append(f'<path d="M230,260 q0,-80 -60,-92 l-22,0 l-18,92 z" fill="{vest}"/>')
    out.append(f'<path d="M114,170 l16,10 l-16,10 z M146,170 l-16,10 l16,10 z" fill="{tie}"/>')
    out.append(f'<circle cx="130" cy="180" r="4" fill="{tie}"/>')
    # Neck and head.
    out.append(f'<rect x="116" y="128" width="28" height="40" rx="8" fill="{skin}"/>')
    out.append(f'<ellipse cx="130" cy="94" rx="44" ry="50" fill="{skin}"/>')
    out.append(f'<ellipse cx="86" cy="96" rx="7" ry="11" fill="{skin}"/>')
    out.append(f'<ellipse cx="174" cy="96" rx="7" ry="11" fill="{skin}"/>')
    # Hair on top.
    out.append(f'<path d="M86,88 q-2,-50 44,-52 q46,2 44,52 q-14,-30 -44,-30 q-30,0 -44,30 z" '
               f'fill="{hair}"/>')
    out.append('<ellipse cx="104" cy="108" rx="8" ry="5" fill="#e86a6a" fill-opacity="0.3"/>'
               '<ellipse cx="156" cy="108" rx="8" ry="5" fill="#e86a6a" fill-opacity="0.3"/>')
    out.append('<path d="M130,94 q-4,8 0,10" stroke="#00000040" stroke-width="2" fill="none"/>')
    out.append(_eyes(skin, frame == "Blink"))
    out.append(_mouth(frame == "Talk"))
    out.append(_hands(skin, frame == "Clap"))
    return "".join(out), defs


def frame(name, which):
    body, defs = _character(name, which)
    return svg.document(SIZE, SIZE, body, defs)


def face(name):
    body, defs = _character(name, "Idle")
    # The head, cut out and scaled to the list picture.
    inner = (f'<clipPath id="c"><circle cx="64" cy="64" r="62"/></clipPath>'
             f'<circle cx="64" cy="64" r="62" fill="#20402e"/>'
             f'<g clip-path="url(#c)"><g transform="translate(-66,-24) scale(1)">{body}</g></g>'
             f'<circle cx="64" cy="64" r="62" fill="none" stroke="#e0b85a" stroke-width="4"/>')
    return svg.document(FACE, FACE, inner, defs)


def kiss():
    return svg.document(64, 56, '<path d="M32,50 C6,32 2,14 16,8 C24,4 30,10 32,16 C34,10 40,4 48,8 '
                                'C62,14 58,32 32,50 z" fill="#e23a5a" stroke="#a3122f" '
                                'stroke-width="2"/><path d="M14,26 q18,8 36,0" stroke="#a3122f" '
                                'stroke-width="2" fill="none"/>')
