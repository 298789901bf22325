"""Spoken lines, each read by espeak-ng into a 16-bit mono WAV file: the
dealer's remarks in every remark language, the chat's voice quick messages
in a woman's and a man's voice, and the family tables' tutorial in each of
its languages.

The texts live where the client reads them: the remarks with the dealer
service (assets/prefabs/DealerService.json, "dealerLanguages", looked up at
Dealer/Voice/<code>/<list>_<index>), the quick messages with the chat
(assets/prefabs/ChatPopup.json, "voicePDMList", whose items name their two
recordings), the tutorial's steps with the family popup
(assets/prefabs/FamilyPopup.json, "stepMessages" and "leaderboardMessages",
one text per language of "languageCodes", looked up at
Family/Voice/<code>/Step<index> and Family/Voice/<code>/Board). A line's
voice key picks the espeak-ng voice.
"""

import json
import os
import subprocess

ESPEAK = "espeak-ng"

PREFABS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "assets",
                       "prefabs")
SERVICE = os.path.join(PREFABS, "DealerService.json")
CHAT = os.path.join(PREFABS, "ChatPopup.json")
FAMILY = os.path.join(PREFABS, "FamilyPopup.json")

# The dealer speaks with a woman's voice in each remark language (Hinglish is
# written in Latin letters, which the Hindi voice reads with Indian vowels);
# the quick messages come in both.
VOICES = {"en": "en-gb+f3", "hi": "hi+f3", "female": "en-gb+f3", "male": "en-gb+m3"}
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


def quick_messages(path=CHAT):
    """(voice, asset path, text) of each recording the chat's voice quick
    messages name, in file order."""
    with open(path, encoding="utf-8") as f:
        chat = json.load(f)
    manager = next(c for c in chat["components"] if c.get("type") == "ChatManager")
    out = []
    for item in manager.get("voicePDMList", []):
        text = item.get("message", "")
        for voice, key in (("female", "femaleAudioPath"), ("male", "maleAudioPath")):
            where = item.get(key, "")
            if where and isinstance(text, str) and text.strip():
                out.append((voice, where.replace("\\", "/"), text))
    return out


def family_tutorial(path=FAMILY):
    """(code, asset path, text) of each step of the family tutorial in each
    of its languages, in file order."""
    with open(path, encoding="utf-8") as f:
        popup = json.load(f)
    tutorial = next(c for c in popup["components"] if c.get("type") == "FamilyTutorial")
    codes = tutorial.get("languageCodes", [])
    pages = [(f"Step{i}", texts) for i, texts in enumerate(tutorial.get("stepMessages", []))]
    pages.append(("Board", tutorial.get("leaderboardMessages", [])))
    out = []
    for name, texts in pages:
        for code, text in zip(codes, texts):
            if isinstance(text, str) and text.strip():
                out.append((code, f"Family/Voice/{code}/{name}", text))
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
