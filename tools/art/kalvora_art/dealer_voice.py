"""The dealer's spoken remarks: every remark of every remark language, spoken by
espeak-ng into a 16-bit mono WAV file.

The remark texts live with the dealer service (assets/prefabs/
DealerService.json, "dealerLanguages"); the client looks a remark's line up
at Dealer/Voice/<code>/<list>_<index>, so this module reads the same file
and writes the same names. A language's code picks the espeak-ng voice.
"""

import json
import os
import subprocess

ESPEAK = "espeak-ng"

SERVICE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets",
                       "prefabs", "DealerService.json")

# A woman's voice for each remark language; Hinglish is written in Latin
# letters, which the Hindi voice reads with Indian vowels.
VOICES = {"en": "en-gb+f3", "hi": "hi+f3"}
WORDS_PER_MINUTE = "150"


def remarks(path=SERVICE):
    """(code, list name, index, text) of every remark, in file order."""
    with open(path, encoding="utf-8") as f:
        service = json.load(f)
    manager = next(c for c in service["components"] if c.get("type") == "DealerManager")
    out = []
    for language in manager.get("dealerLanguages", []):
        code = language.get("code", "")
        if not code:
            continue
        for name, texts in language.get("remarks", {}).items():
            for index, text in enumerate(texts):
                if isinstance(text, str) and text.strip():
                    out.append((code, name, index, text))
    return out


def speak(code, text, path):
    """Writes `text` spoken in the voice of `code` to `path`."""
    if code not in VOICES:
        raise RuntimeError(f"no voice for remark language {code!r}")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    tmp = path + ".tmp.wav"
    # The text is one argument: nothing of it reaches a shell.
    subprocess.run([ESPEAK, "-v", VOICES[code], "-s", WORDS_PER_MINUTE, "-w", tmp, "--", text],
                   check=True, capture_output=True)
    os.replace(tmp, path)
