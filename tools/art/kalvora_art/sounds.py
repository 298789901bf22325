"""Synthesised sounds: 16-bit PCM mono WAV.

Everything is built from filtered noise bursts, decaying sine partials and
envelopes. Randomness comes from seeded generators so that every build writes
the same files. sox only adds room reverb to the music and the win fanfare.
"""

import array
import math
import os
import random
import subprocess
import wave

SOX = "sox"
RATE = 44100
MUSIC_RATE = 22050
MUSIC_SECONDS = 16.0

TAU = 2 * math.pi


# ---------------------------------------------------------------- building blocks


def silence(seconds, rate=RATE):
    return array.array("d", bytes(8 * int(seconds * rate)))


def mix(buf, part, at, gain=1.0, wrap=False):
    """Adds `part` into `buf` starting at sample `at`; with wrap, what runs
    past the end comes back in at the start (for loops)."""
    n = len(buf)
    for i, v in enumerate(part):
        j = at + i
        if j >= n:
            if not wrap:
                break
            j %= n
        buf[j] += v * gain


def tone(freq, seconds, partials=((1.0, 1.0, 1.0),), attack=0.004, rate=RATE, phase_seed=0):
    """A struck tone: partials are (frequency ratio, amplitude, decay time in s)."""
    n = int(seconds * rate)
    out = array.array("d", bytes(8 * n))
    rng = random.Random(phase_seed)
    sin = math.sin
    exp = math.exp
    for ratio, amp, decay in partials:
        w = TAU * freq * ratio / rate
        ph = rng.uniform(0, TAU) if phase_seed else 0.0
        k = -1.0 / (decay * rate)
        a_n = max(1, int(attack * rate))
        for i in range(n):
            env = exp(k * i)
            if i < a_n:
                env *= i / a_n
            out[i] += amp * env * sin(w * i + ph)
    # Whatever is left of the decay is faded out, so a cut never clicks.
    r_n = max(1, min(int(0.015 * rate), n // 4))
    for i in range(r_n):
        out[n - 1 - i] *= i / r_n
    return out


def noise(seconds, seed, rate=RATE):
    rng = random.Random(seed)
    return array.array("d", (rng.uniform(-1.0, 1.0) for _ in range(int(seconds * rate))))


def bandpass(samples, centre, q, rate=RATE, centre_end=None):
    """A resonant band-pass biquad; the centre may glide to centre_end."""
    out = array.array("d", bytes(8 * len(samples)))
    x1 = x2 = y1 = y2 = 0.0
    n = len(samples)
    for i, x in enumerate(samples):
        if centre_end is None or i % 32 == 0:
            f = centre if centre_end is None else centre + (centre_end - centre) * i / max(1, n - 1)
            w = TAU * f / rate
            alpha = math.sin(w) / (2 * q)
            a0 = 1 + alpha
            b0, b2 = alpha / a0, -alpha / a0
            a1, a2 = -2 * math.cos(w) / a0, (1 - alpha) / a0
        y = b0 * x + b2 * x2 - a1 * y1 - a2 * y2
        x2, x1 = x1, x
        y2, y1 = y1, y
        out[i] = y
    return out


def lowpass(samples, cutoff, rate=RATE):
    """One-pole low-pass: enough to take the fizz off noise."""
    a = math.exp(-TAU * cutoff / rate)
    out = array.array("d", bytes(8 * len(samples)))
    y = 0.0
    for i, x in enumerate(samples):
        y = (1 - a) * x + a * y
        out[i] = y
    return out


def envelope(samples, attack, decay, rate=RATE, hold=0.0):
    """Linear attack, optional hold, then exponential decay (time constant)."""
    a_n = max(1, int(attack * rate))
    h_n = int(hold * rate)
    k = -1.0 / (decay * rate)
    for i in range(len(samples)):
        if i < a_n:
            g = i / a_n
        elif i < a_n + h_n:
            g = 1.0
        else:
            g = math.exp(k * (i - a_n - h_n))
        samples[i] *= g
    return samples


def tick(seed, centre=3500, q=1.2, seconds=0.012, decay=0.002, rate=RATE):
    """A tiny noise click, the sound of card edges or chip contact."""
    return envelope(bandpass(noise(seconds, seed, rate), centre, q, rate), 0.0003, decay, rate)


def reverb(samples, rate, params=("40", "50", "60"), loop=False):
    """Room reverb through sox. For a loop the track is processed twice in a
    row and the second pass kept, so the tail of the end rings into the start."""
    data = array.array("f", list(samples) * 2 if loop else samples)
    if not loop:
        data.extend([0.0] * int(rate * 0.5))
    result = subprocess.run(
        [SOX, "-q", "-t", "f32", "-r", str(rate), "-c", "1", "-", "-t", "f32", "-", "reverb", *params],
        input=data.tobytes(),
        stdout=subprocess.PIPE,
        stderr=subprocess.PIPE,
        check=False,
    )
    if result.returncode != 0:
        raise RuntimeError("sox reverb failed: " + result.stderr.decode(errors="replace"))
    wet = array.array("f")
    wet.frombytes(result.stdout[: len(result.stdout) // 4 * 4])
    if loop:
        n = len(samples)
        return array.array("d", wet[n: 2 * n])
    return array.array("d", wet)


def finish(samples, peak=0.7, rate=RATE, fade=True):
    """Normalises to `peak` and, for one-shots, fades the very ends so the
    sound neither starts nor stops with a click."""
    top = max(abs(v) for v in samples) or 1.0
    g = peak / top
    out = array.array("d", (v * g for v in samples))
    if fade:
        fi, fo = int(0.001 * rate), int(0.008 * rate)
        for i in range(min(fi, len(out))):
            out[i] *= i / fi
        for i in range(min(fo, len(out))):
            out[-1 - i] *= i / fo
    return out


def write_wav(path, samples, rate=RATE):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    pcm = array.array("h", (max(-32767, min(32767, int(round(v * 32767)))) for v in samples))
    if pcm.itemsize != 2:
        raise RuntimeError("array('h') is not 16-bit on this machine")
    if array.array("h", [1]).tobytes()[0] != 1:
        pcm.byteswap()  # WAV is little-endian
    tmp = path + ".tmp"
    with wave.open(tmp, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(pcm.tobytes())
    os.replace(tmp, path)


# ---------------------------------------------------------------- the sounds


def render(name):
    """Samples and sample rate of the sound made by function `name`."""
    rate = MUSIC_RATE if name == "bg_music" else RATE
    return globals()[name](), rate


def click():
    buf = silence(0.07)
    mix(buf, tick(11, centre=4200, q=1.5, seconds=0.01, decay=0.0015), 0, 0.8)
    mix(buf, tone(1650, 0.06, ((1, 1.0, 0.012), (2.1, 0.3, 0.006))), 0, 0.6)
    mix(buf, tone(620, 0.06, ((1, 1.0, 0.018),)), 0, 0.4)
    return finish(buf, 0.6)


def chip():
    """Two or three chips landing on each other."""
    buf = silence(0.4)
    rng = random.Random(21)
    at = 0
    for hit, gain in enumerate((1.0, 0.55, 0.3)):
        detune = rng.uniform(0.97, 1.03)
        part = tone(
            2950 * detune, 0.12,
            ((1, 1.0, 0.035), (1.52, 0.7, 0.025), (2.31, 0.45, 0.018), (3.17, 0.25, 0.012)),
            attack=0.0005, phase_seed=hit + 1,
        )
        mix(buf, part, at, gain * 0.6)
        mix(buf, tick(30 + hit, centre=6000, q=0.9, seconds=0.008, decay=0.0012), at, gain * 0.9)
        at += int(RATE * rng.uniform(0.045, 0.07))
    return finish(buf, 0.65)


def _swish(seconds, seed, f0, f1, attack, decay, q=0.9, hold=0.0):
    return envelope(bandpass(noise(seconds, seed), f0, q, centre_end=f1), attack, decay, hold=hold)


def deal():
    """A card sliding off the deck across the felt."""
    buf = silence(0.2)
    mix(buf, _swish(0.18, 41, 2200, 5200, 0.03, 0.045), 0, 1.0)
    mix(buf, tick(42, centre=2500, q=1.0, seconds=0.02, decay=0.004), int(0.12 * RATE), 0.7)
    mix(buf, tone(170, 0.05, ((1, 1.0, 0.015),)), int(0.12 * RATE), 0.25)
    return finish(buf, 0.6)


def shuffle():
    """A riffle: card edges flicking past faster and faster, then the bridge."""
    buf = silence(1.45)
    rng = random.Random(51)
    t = 0.02
    gap = 0.03
    i = 0
    while t < 0.95:
        part = tick(100 + i, centre=rng.uniform(2600, 4200), q=1.1, seconds=0.01, decay=0.0018)
        mix(buf, part, int(t * RATE), rng.uniform(0.45, 0.85))
        t += gap * rng.uniform(0.8, 1.2)
        gap = max(0.012, gap * 0.97)
        i += 1
    bed = envelope(lowpass(bandpass(noise(0.95, 52), 3000, 0.7), 6000), 0.3, 0.4, hold=0.3)
    mix(buf, bed, int(0.02 * RATE), 0.35)
    # The bridge: the halves pushed back together, then squared on the table.
    mix(buf, _swish(0.35, 53, 1500, 3500, 0.15, 0.08), int(0.98 * RATE), 0.8)
    mix(buf, tick(54, centre=1800, q=0.9, seconds=0.03, decay=0.006), int(1.3 * RATE), 0.8)
    mix(buf, tone(140, 0.08, ((1, 1.0, 0.02),)), int(1.3 * RATE), 0.3)
    return finish(buf, 0.6)


def card_seen():
    """A quick flip: an upward flick and a crisp snap."""
    buf = silence(0.22)
    mix(buf, _swish(0.09, 61, 2000, 6500, 0.02, 0.02, q=1.2), 0, 0.9)
    mix(buf, tick(62, centre=3200, q=1.4, seconds=0.015, decay=0.0025), int(0.07 * RATE), 1.0)
    mix(buf, tone(1200, 0.05, ((1, 1.0, 0.008),)), int(0.07 * RATE), 0.25)
    return finish(buf, 0.6)


def pack():
    """Cards folded and pushed away: a longer, lower slide and a soft thud."""
    buf = silence(0.45)
    mix(buf, _swish(0.3, 71, 2400, 1100, 0.05, 0.07, q=0.8, hold=0.05), 0, 1.0)
    mix(buf, tone(110, 0.15, ((1, 1.0, 0.04), (2, 0.3, 0.02))), int(0.26 * RATE), 0.7)
    mix(buf, tick(72, centre=900, q=0.8, seconds=0.03, decay=0.008), int(0.26 * RATE), 0.6)
    return finish(buf, 0.6)


def _bell(freq, seconds, seed=0):
    return tone(freq, seconds, ((1, 1.0, 0.45), (2.0, 0.35, 0.2), (3.01, 0.12, 0.1), (4.2, 0.05, 0.05)),
                attack=0.006, phase_seed=seed)


def turn():
    """A bright two-note chime: your turn."""
    buf = silence(0.8)
    mix(buf, _bell(659.25, 0.7, 1), 0, 0.8)
    mix(buf, _bell(880.0, 0.65, 2), int(0.13 * RATE), 0.9)
    return finish(buf, 0.6)


def clock_tick():
    """A wood-block tick; the clip's length is the repeat interval, so the
    rest of the half second stays quiet."""
    buf = silence(0.5)
    mix(buf, tone(1150, 0.08, ((1, 1.0, 0.014), (2.13, 0.5, 0.008), (3.9, 0.2, 0.004)), attack=0.0005), 0, 0.9)
    mix(buf, tick(81, centre=5000, q=1.0, seconds=0.006, decay=0.001), 0, 0.5)
    return finish(buf, 0.55)


def win():
    """A rising arpeggio into a held chord with sparkles."""
    buf = silence(1.8)
    notes = (523.25, 659.25, 783.99, 1046.5)
    for i, f in enumerate(notes):
        mix(buf, _bell(f, 1.6 - i * 0.1, 10 + i), int(i * 0.09 * RATE), 0.7)
    for i, f in enumerate((523.25, 659.25, 783.99)):
        pad = tone(f, 1.3, ((1, 1.0, 0.6), (2, 0.25, 0.3)), attack=0.08, phase_seed=20 + i)
        mix(buf, pad, int(0.36 * RATE), 0.3)
    rng = random.Random(91)
    for i in range(14):
        f = rng.uniform(2600, 5200)
        mix(buf, tone(f, 0.2, ((1, 1.0, 0.05),), attack=0.002), int(rng.uniform(0.35, 1.3) * RATE),
            rng.uniform(0.08, 0.18))
    wet = reverb(buf, RATE, ("35", "60", "50"))
    return finish(wet[: len(buf)], 0.65)


# Background music: four calm bars at 60 beats a minute, one chord per bar.
_NOTE = {n: i for i, n in enumerate(("C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"))}


def count_step():
    """One step of the new-round countdown: a short low blip."""
    buf = silence(0.35)
    mix(buf, tone(440.0, 0.25, ((1, 1.0, 0.09), (2, 0.3, 0.05)), attack=0.002), 0, 0.9)
    return finish(buf, 0.5)


def count_last():
    """The countdown's last step: the blip an octave up, held longer."""
    buf = silence(0.7)
    mix(buf, _bell(880.0, 0.6, 5), 0, 0.9)
    mix(buf, tone(440.0, 0.4, ((1, 1.0, 0.2),), attack=0.003), 0, 0.4)
    return finish(buf, 0.6)


def full_pot():
    """The pot reached its limit: a low gong under a rising run of bells."""
    buf = silence(2.2)
    mix(buf, tone(110.0, 2.0, ((1, 1.0, 0.9), (2.76, 0.4, 0.5), (5.4, 0.15, 0.3)), attack=0.01), 0, 0.6)
    for i, f in enumerate((523.25, 659.25, 783.99, 1046.5, 1318.5)):
        mix(buf, _bell(f, 1.2, 40 + i), int(i * 0.07 * RATE), 0.45)
    return finish(buf, 0.7)


def _hz(name):
    note, octave = name[:-1], int(name[-1])
    return 440.0 * 2 ** ((_NOTE[note] + 12 * (octave - 4) - 9) / 12)


_CHORDS = (
    ("C2", ("E3", "G3", "B3", "D4")),   # Cmaj9
    ("A1", ("E3", "G3", "C4", "D4")),   # Am9-ish
    ("F1", ("E3", "A3", "C4", "G4")),   # Fmaj9
    ("G1", ("D3", "G3", "B3", "E4")),   # G6
)
_MELODY = (  # (beat, note) over the 16 beats; a pentatonic line that returns home
    (0, "E5"), (1, "G5"), (1.5, "D5"), (2.5, "E5"),
    (4, "C5"), (5, "E5"), (5.5, "G5"), (6.5, "A5"),
    (8, "A5"), (9, "G5"), (9.5, "E5"), (10.5, "C5"),
    (12, "D5"), (13, "B4"), (13.5, "D5"), (14.5, "G4"),
)


def bg_music():
    rate = MUSIC_RATE
    beat = MUSIC_SECONDS / 16
    buf = silence(MUSIC_SECONDS, rate)
    n = len(buf)
    for bar, (root, chord) in enumerate(_CHORDS):
        start = int(bar * 4 * beat * rate)
        # Soft pad: slow swell, held through the bar, released into the next.
        for j, name in enumerate(chord):
            f = _hz(name)
            length = 4 * beat + 1.2
            m = int(length * rate)
            part = array.array("d", bytes(8 * m))
            w1, w2 = TAU * f / rate, TAU * f * 2.003 / rate
            att, rel_start = 0.9 * rate, 4 * beat * rate
            sin = math.sin
            for i in range(m):
                if i < att:
                    g = i / att
                elif i < rel_start:
                    g = 1.0
                else:
                    g = max(0.0, 1.0 - (i - rel_start) / (1.2 * rate))
                part[i] = g * (sin(w1 * i) + 0.18 * sin(w2 * i))
            mix(buf, part, start, 0.11, wrap=True)
        # Bass on beats one and three.
        for k in (0, 2):
            bass = tone(_hz(root) * 2, 2.0, ((1, 1.0, 0.9), (2, 0.25, 0.4)), attack=0.02, rate=rate)
            mix(buf, bass, start + int(k * beat * rate), 0.32, wrap=True)
    for i, (b, name) in enumerate(_MELODY):
        pluck = tone(_hz(name), 1.6, ((1, 1.0, 0.5), (2, 0.35, 0.18), (3, 0.12, 0.08)), attack=0.006,
                     rate=rate, phase_seed=200 + i)
        mix(buf, pluck, int(b * beat * rate), 0.22, wrap=True)
    wet = reverb(buf, rate, ("50", "50", "80"), loop=True)
    out = finish(wet, 0.6, rate, fade=False)
    assert len(out) == n
    return out


def spin_wheel():
    """The wheel's ratchet: a loop of clicks as the pins pass the pointer;
    the player's pitch follows the wheel's speed."""
    buf = silence(0.6)
    for i in range(6):
        mix(buf, tick(140 + i, centre=2600, q=1.4, seconds=0.01, decay=0.0025), int(i * 0.1 * RATE), 0.8)
        mix(buf, tone(900, 0.03, ((1, 1.0, 0.01),), attack=0.0005), int(i * 0.1 * RATE), 0.25)
    return finish(buf, 0.55, fade=False)
