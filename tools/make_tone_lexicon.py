#!/usr/bin/env python3
"""Writes resources/tone_lexicon.json, the vocabulary of the tone search.

Each concept lists the texts that name it (already folded: lower-case ASCII),
the search-profile values it asks for, the factory banks that suit it and the
effect features it needs on or off. The file is written like the program's other JSON resources: two-space
indentation, CRLF line ends, no final line end.

    python3 tools/make_tone_lexicon.py [OUTPUT]
    python3 tools/make_tone_lexicon.py --check FILE

writes resources/tone_lexicon.json of the repository by default; --check exits
with 1 when FILE differs from what would be written.
"""
import json
import os
import sys

# Person names a description may mention; the search reports them but cannot
# match a preset by them.
ARTIST_REFERENCES = ["Mira Dralov", "Oskar Brenn", "Teon Valš"]

# (id, aliases, targets, banks, requires, forbids, idiom)
CONCEPTS = [
    ("clean", ["clean", "cist", "cisti", "cisto", "cist ton", "clean tone"],
     {"gain": 0.08, "dynamics": 0.8}, ["CF"], [], [], False),
    ("fingerstyle", ["fingerstyle", "finger style", "za prste", "prstima"],
     {"gain": 0.12, "attack": 0.65, "dynamics": 0.85}, ["CF"], [], [], False),
    ("tapping", ["tapping", "tapovanje", "taping"],
     {"attack": 0.8, "tightness": 0.7}, ["MA", "CF"], [], [], False),
    ("crunch", ["crunch", "edge of breakup", "blagi drive", "blaga distorzija"],
     {"gain": 0.42, "dynamics": 0.65}, ["CR"], [], [], False),
    ("drive", ["drive", "distortion", "distorzija", "distorted"],
     {"gain": 0.65}, ["RH", "MA", "LD"], [], [], False),
    ("high_gain", ["high gain", "highgain", "jaka distorzija", "visok gain"],
     {"gain": 0.9, "sustain": 0.8}, ["RH", "LD"], [], [], False),
    ("lead", ["lead", "solo", "solaza"],
     {"sustain": 0.8, "body": 0.65}, ["LD"], [], [], False),
    ("rhythm", ["rhythm", "ritam", "ritmicki", "ritmika", "riff", "rif"],
     {"tightness": 0.8, "attack": 0.8}, ["RH", "MA", "CR"], [], [], False),
    ("warm", ["warm", "topao", "toplo", "topli", "topla"],
     {"warmth": 0.8, "brightness": 0.35}, [], [], [], False),
    ("bright", ["bright", "svetao", "svetlo", "svetli", "sjajan"],
     {"brightness": 0.85, "attack": 0.7}, [], [], [], False),
    ("dark", ["dark", "taman", "tamno", "tamni"],
     {"brightness": 0.2, "warmth": 0.75}, [], [], [], False),
    ("moderate_brightness", ["not too bright", "ne previse svetao", "bez ostrih visokih"],
     {"brightness": 0.4}, [], [], [], True),
    ("tight", ["tight", "zategnut", "zategnuto", "precizan", "cvrst"],
     {"tightness": 0.9, "attack": 0.8}, [], [], [], False),
    ("articulate", ["articulate", "articulated", "jasan", "artikulisan", "artikulacija"],
     {"attack": 0.85, "tightness": 0.75}, ["MA", "CF"], [], [], False),
    ("sustain", ["sustain", "sustejn", "dug sustain", "long sustain"],
     {"sustain": 0.9}, [], [], [], False),
    ("ambient", ["ambient", "ambijentalan", "ambijentalni", "prostoran", "dreamy", "sanjiv"],
     {"space": 0.85}, ["AM"], [], [], False),
    ("soft_ambience", ["soft ambience", "gentle ambience", "blag ambijent", "blagi ambijent", "blag reverb"],
     {"space": 0.35}, [], ["reverb"], [], False),
    ("dry", ["dry", "suv", "suvo", "suvi"],
     {"space": 0}, [], [], ["delay", "reverb", "room"], False),
    ("wide", ["wide", "wide stereo", "sirok", "siroko", "siroki", "sirok stereo"],
     {"width": 0.9}, [], ["wide"], [], False),
    ("mono", ["mono", "monofon", "monofono"],
     {"width": 0}, [], ["mono"], [], False),
    ("chorus", ["chorus", "korus"], {}, [], ["chorus"], [], False),
    ("delay", ["delay", "delaya", "delay a", "dilej", "dileja", "echo", "eho"],
     {}, [], ["delay"], [], False),
    ("reverb", ["reverb", "reverba", "reverberacija", "reverberacije"],
     {}, [], ["reverb"], [], False),
    ("shimmer", ["shimmer", "shimmerom", "simer"],
     {"shimmer": 0.7}, [], ["shimmer", "reverb"], [], False),
    ("tremolo", ["tremolo", "tremolom"], {"motion": 0.65}, [], ["tremolo"], [], False),
    ("motion", ["motion", "movement", "pokret", "kretanje", "pan", "auto pan"],
     {"motion": 0.7}, [], ["motion"], [], False),
    ("expressive", ["expressive", "dynamic", "dinamican", "dinamika", "izra zajan", "izrazajan"],
     {"dynamics": 0.85}, [], [], [], False),
    ("indie", ["indie", "indi"], {"gain": 0.3, "dynamics": 0.7}, ["CF", "CR"], [], [], False),
    ("body", ["full body", "full", "pun", "puno telo", "debeo"],
     {"body": 0.85}, [], [], [], False),
    ("gentle_saturation", ["gentle saturation", "blaga saturacija"],
     {"gain": 0.35}, ["CR", "LD"], [], [], False),
]


def lexicon():
    return {
        "schemaVersion": 1,
        "version": "qorv-local-intent-1.0",
        "unsupportedArtistReferences": ARTIST_REFERENCES,
        "concepts": [
            {"id": cid, "aliases": aliases, "targets": targets, "banks": banks,
             "requires": requires, "forbids": forbids, "idiom": idiom}
            for cid, aliases, targets, banks, requires, forbids, idiom in CONCEPTS
        ],
    }


def main():
    text = json.dumps(lexicon(), indent=2, ensure_ascii=False)
    if len(sys.argv) == 3 and sys.argv[1] == "--check":
        with open(sys.argv[2], "rb") as f:
            same = f.read() == text.replace("\n", "\r\n").encode("utf-8")
        if not same:
            sys.stderr.write(sys.argv[2] + " differs from the generated lexicon\n")
        return 0 if same else 1
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "resources", "tone_lexicon.json")
    with open(out, "w", encoding="utf-8", newline="\r\n") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
