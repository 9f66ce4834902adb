#!/usr/bin/env python3
"""Writes resources/factory_presets.json from the voicings in factory_voicings.py.

Only the voicings are authored. Everything else in a record follows from them by
the catalogue's rules: the constants every factory record carries, the feature
flags, the "character" block, the tags, the cabinet reference, the thumbnail and
the authored overrides. Before writing, the catalogue is checked against those
rules and against what the tone search must find in it.

The presets' "output.level" values balance their loudness and are measured, not
voiced: tools/factory_levels.json holds them, written by the level tool after a change
of sound (then run this generator again):
  build/tools/fenwa-preset-levels resources/factory_presets.json --target -26.5 \
      --write tools/factory_levels.json

Usage:
  tools/make_factory_presets.py            write the file
  tools/make_factory_presets.py --check    fail unless the file on disk is up to date
"""
import argparse
import json
import math
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import factory_voicings as voicings  # noqa: E402
import factory_search_model as search_model  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
REGISTRY_PATH = os.path.join(ROOT, "resources", "parameter_registry.json")
LEXICON_PATH = os.path.join(ROOT, "resources", "tone_lexicon.json")
OUTPUT_PATH = os.path.join(ROOT, "resources", "factory_presets.json")
# Output levels that balance the presets' loudness, measured by fenwa-preset-levels.
LEVELS_PATH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "factory_levels.json")

# Values every factory preset shares.
SHARED = {
    "input.trim": 0, "gate.range": 60, "input.impedance": 1, "input.mode": 0, "input.phase": 0,
    "input.mono": 0, "amp.enabled": 1, "amp.level": 0, "cab.enabled": 1, "cab.mic2": 1,
    "cab.roomSize": 1, "cab.level": 0, "chorus.depth": 60, "chorus.lowcut": 120,
    "chorus.highcut": 7500, "delay.time": 375, "delay.sync": 1, "delay.lowcut": 150,
    "mod.enabled": 1, "output.width": 100, "output.mix": 100, "output.phase": 0,
    "output.limiter": 1, "output.ceiling": -1, "output.routing": 0, "output.dither": 0,
    "tempo.bpm": 120,
}

# Registry entries a preset never stores: appearance, bypass and instance settings.
NOT_STORED = {"visual.ampVariant", "global.bypass", "tempo.source", "engine.quality",
              "engine.oversampling"}

PROFILE_KEYS = ["gain", "warmth", "brightness", "body", "space", "width", "attack",
                "tightness", "sustain", "motion", "shimmer", "dynamics"]
TONE_KEYS = ["warmth", "brightness", "body", "space", "width", "attack", "tightness",
             "sustain", "dynamics"]
FLAG_KEYS = ["chorus", "delay", "reverb", "room", "shimmer", "tremolo", "motion", "mono", "wide"]
CHARACTER_KEYS = ["clean", "warmth", "brightness", "body", "ambience"]

THUMBNAILS = ["scene.amp.obsidian", "scene.amp.walnut", "scene.amp.bronze"]
CABINETS = ["bloom-2x12", "fenwa-1x12", "obsidian-4x12"]

# Tone words: "clean" on the low-gain presets, "warm" on the warmest, "dry" without any space.
CLEAN_MAX_GAIN = 0.25
WARM_MIN_WARMTH = 0.72

# A preset's search profile may not stray further than this from the space its effects make.
SPACE_TOLERANCE = 0.1

RECORD_CONSTANTS = {
    "schemaVersion": 1, "dspModelVersion": "qorv-fenwa-1", "presetRevision": 1,
    "designer": "Ostrel", "source": "Factory", "profileSource": "design-seed",
    "searchAvailable": True,
    "availabilityNote": "Design catalog eligible; runtime must require final resources.",
    "createdAt": "2026-09-24", "version": "2.0.0-design",
}

RECORD_KEYS = ["schemaVersion", "dspModelVersion", "id", "presetRevision", "name", "bank",
               "bankCode", "category", "focus", "designer", "source", "description", "tags",
               "pickup", "character", "searchProfile", "profileSource", "featureFlags",
               "searchAvailable", "availabilityNote", "visualVariant", "thumbnailRef",
               "parameters", "authoredOverrides", "resourceRefs", "createdAt", "version"]

MAX_DESCRIPTION = 66


def load_registry():
    with open(REGISTRY_PATH, encoding="utf-8") as f:
        return json.load(f)["parameters"]


def f32(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def legal_value(param, value):
    """The registry range's snapped and clamped value, in single precision like the plug-in."""
    lo, hi, step = f32(param["min"]), f32(param["max"]), f32(param["step"])
    v = f32(value)
    if param["scale"] == "log":
        n = (v - lo) / step
        n = math.floor(n + 0.5) if n >= 0 else -math.floor(-n + 0.5)
        return f32(min(max(f32(lo + step * n), lo), hi))
    if step > 0:
        v = f32(lo + step * math.floor((v - lo) / step + 0.5))
    if v <= lo or hi <= lo:
        return lo
    return hi if v >= hi else v


def number(x):
    """Whole numbers as JSON integers, others rounded clear of binary noise."""
    x = round(float(x), 6)
    return int(x) if x == int(x) else x


# --- derived fields ----------------------------------------------------------------------

def derived_profile(params, flags):
    """The three profile dimensions that follow directly from the parameters."""
    channel_gain = params["amp.gain"]
    gain = 0.12 + 0.1 * channel_gain if params["amp.channel"] >= 0.5 else 0.035 * channel_gain
    modulation_on = params["mod.enabled"] > 0.5 and params["mod.blend"] > 0
    motion = 0.0
    if flags["chorus"]:
        motion += 0.002 * params["chorus.mix"]
    if modulation_on:
        motion += 0.005 * params["mod.tremDepth"] + 0.01 * params["mod.motion"]
    shimmer = params["mod.shimmer"] / 100 if flags["reverb"] else 0.0
    return {"gain": round(min(gain, 1.0), 4), "motion": round(min(motion, 1.0), 4),
            "shimmer": round(shimmer, 4)}


def feature_flags(params, width):
    """The same rule the plug-in applies to imported presets."""
    p = params
    mixed = p["output.mix"] > 0
    chorus = mixed and p["chorus.enabled"] > 0.5 and p["chorus.mix"] > 0
    delay = mixed and p["delay.enabled"] > 0.5 and p["delay.mix"] > 0
    reverb = mixed and p["reverb.enabled"] > 0.5 and p["reverb.mix"] > 0
    room = mixed and p["cab.enabled"] > 0.5 and p["cab.mix"] > 0 and p["cab.room"] > 0
    modulation = mixed and p["mod.enabled"] > 0.5 and p["mod.blend"] > 0
    mono = p["output.mono"] > 0.5 or p["output.routing"] > 0.5 or p["output.width"] == 0
    return {
        "chorus": chorus, "delay": delay, "reverb": reverb, "room": room,
        "shimmer": reverb and p["mod.shimmer"] > 0,
        "tremolo": modulation and p["mod.tremDepth"] > 0,
        "motion": modulation and p["mod.motion"] > 0,
        "mono": mono,
        "wide": (not mono) and (chorus or delay or reverb or room or (modulation and p["mod.motion"] > 0))
                and width >= 0.6,
    }


def character(profile):
    # Python's round halves to even, as the catalogue always has (46.5 gives 46).
    return {"clean": round(100 * (1 - profile["gain"])), "warmth": round(100 * profile["warmth"]),
            "brightness": round(100 * profile["brightness"]), "body": round(100 * profile["body"]),
            "ambience": round(100 * profile["space"])}


def tone_words(profile):
    words = []
    if profile["gain"] <= CLEAN_MAX_GAIN:
        words.append("clean")
    if profile["warmth"] >= WARM_MIN_WARMTH:
        words.append("warm")
    if profile["space"] == 0:
        words.append("dry")
    return words


def tags(focus, flags, profile):
    return [focus] + [k for k in FLAG_KEYS if flags[k]] + tone_words(profile)


def space_estimate(params, flags):
    """How much space the effects make, on the profile's 0..1 scale."""
    p = params
    space = 0.005 * p["cab.room"] if flags["room"] else 0.0
    if flags["reverb"]:
        space += 0.01 * p["reverb.mix"] + 0.035 * p["reverb.decay"]
    if flags["delay"]:
        space += p["delay.mix"] * (0.0039 + 0.0000532 * p["delay.feedback"])
    return min(space, 1.0)


# --- building -----------------------------------------------------------------------------

def load_levels():
    if not os.path.exists(LEVELS_PATH):
        return {}
    with open(LEVELS_PATH, encoding="utf-8") as f:
        return json.load(f)


def build_parameters(registry, bank, preset, output_level):
    values = {}
    for param in registry:
        if param["id"] not in NOT_STORED:
            values[param["id"]] = param["default"]
    values.update(SHARED)
    values.update(bank.base)
    base = dict(values)
    unknown = set(preset.settings) - set(values)
    if unknown:
        raise SystemExit(f"{preset.name}: unknown parameters {sorted(unknown)}")
    values.update(preset.settings)
    # What the voicing departs from its bank in; the measured output level is a balance, not voicing.
    overrides = {k: values[k] for k in values if k in preset.settings and preset.settings[k] != base[k]}
    if output_level is not None:
        values["output.level"] = output_level
    return values, overrides


def build_record(registry, bank, number_in_bank, preset, levels):
    preset_id = f"ZQ2-{bank.code}-{number_in_bank:02d}"
    params, overrides = build_parameters(registry, bank, preset, levels.get(preset_id))
    tone = dict(zip(TONE_KEYS, preset.tone))
    flags = feature_flags(params, tone["width"])
    profile = dict(tone)
    profile.update(derived_profile(params, flags))
    profile = {k: number(profile[k]) for k in PROFILE_KEYS}
    record = {
        "schemaVersion": RECORD_CONSTANTS["schemaVersion"],
        "dspModelVersion": RECORD_CONSTANTS["dspModelVersion"],
        "id": preset_id,
        "presetRevision": RECORD_CONSTANTS["presetRevision"],
        "name": preset.name,
        "bank": bank.name,
        "bankCode": bank.code,
        "category": bank.category,
        "focus": bank.focus,
        "designer": RECORD_CONSTANTS["designer"],
        "source": RECORD_CONSTANTS["source"],
        "description": preset.text,
        "tags": tags(bank.focus, flags, profile),
        "pickup": bank.pickup,
        "character": character(profile),
        "searchProfile": profile,
        "profileSource": RECORD_CONSTANTS["profileSource"],
        "featureFlags": flags,
        "searchAvailable": RECORD_CONSTANTS["searchAvailable"],
        "availabilityNote": RECORD_CONSTANTS["availabilityNote"],
        "visualVariant": preset.variant,
        "thumbnailRef": THUMBNAILS[preset.variant],
        "parameters": {k: number(v) for k, v in params.items()},
        "authoredOverrides": {k: number(v) for k, v in overrides.items()},
        "resourceRefs": [{"cabinet": CABINETS[int(params["cab.model"])],
                          "manifest": "qorv-factory-ir-v1",
                          "status": "required-content-not-supplied"}],
        "createdAt": RECORD_CONSTANTS["createdAt"],
        "version": RECORD_CONSTANTS["version"],
    }
    assert list(record) == RECORD_KEYS
    return record


def build_catalogue(registry):
    banks = {bank.code: bank for bank in voicings.BANKS}
    counters = {}
    records = []
    levels = load_levels()
    for preset in voicings.PRESETS:
        counters[preset.bank] = counters.get(preset.bank, 0) + 1
        records.append(build_record(registry, banks[preset.bank], counters[preset.bank], preset, levels))
    stale = set(levels) ^ {r["id"] for r in records}
    if levels and stale:
        raise SystemExit(f"{LEVELS_PATH} does not match the presets: {sorted(stale)}")
    return {
        "schemaVersion": 1,
        "libraryVersion": "2.0.0-design",
        "count": len(records),
        "status": "unvoiced design catalog, not shipped plugin content",
        "presets": records,
    }


# --- checks -------------------------------------------------------------------------------

# Rows the catalogue is held to, whatever else changes in the voicings.
BINDING_COLUMNS = ["amp.gain", "amp.channel", "amp.bass", "amp.middle", "amp.treble",
                   "amp.presence", "amp.master", "cab.model", "cab.room", "chorus.enabled",
                   "chorus.mix", "delay.enabled", "delay.mix", "delay.feedback", "reverb.enabled",
                   "reverb.type", "reverb.decay", "reverb.mix", "mod.tremDepth", "mod.motion",
                   "mod.shimmer", "output.mono", "gate.threshold"]
BINDING_ROWS = {
    "ZQ2-CF-01": [3.2, 0, 4.2, 5.6, 6, 5.1, -3, 0, 12, 1, 18, 0, 20, 30, 1, 0, 1.3, 18, 0, 0, 0, 0, -74],
    "ZQ2-MA-01": [3.4, 1, 2.8, 6.8, 6.4, 5.7, -5, 0, 5, 0, 40, 1, 9, 22, 1, 1, 1.3, 8, 0, 0, 0, 0, -62],
    "ZQ2-CR-01": [3.5, 1, 4.7, 6.6, 4.6, 4.3, -3, 1, 6, 0, 40, 0, 20, 30, 1, 0, 1.2, 9, 0, 0, 0, 0, -67],
    "ZQ2-RH-01": [6.4, 1, 3.5, 6, 6, 5.2, -6, 2, 0, 0, 40, 0, 20, 30, 0, 1, 2.4, 18, 0, 0, 0, 0, -50],
    "ZQ2-RH-11": [6.7, 1, 3.6, 5.8, 6, 5.2, -6, 2, 0, 0, 40, 0, 20, 30, 0, 1, 2.4, 18, 0, 0, 0, 1, -48],
    "ZQ2-LD-01": [7.2, 1, 3.4, 7.4, 5.6, 4.8, -5, 2, 6, 0, 40, 1, 24, 34, 1, 1, 2.5, 18, 0, 0, 0, 0, -66],
    "ZQ2-AM-01": [3.1, 0, 3.5, 5.6, 6, 5, -3, 0, 18, 1, 22, 1, 26, 45, 1, 2, 7.5, 44, 0, 0, 24, 0, -82],
    "ZQ2-EX-01": [4.2, 0, 3.2, 6, 6.5, 5.5, -5, 1, 12, 1, 30, 1, 15, 42, 1, 2, 4.5, 23, 82, 30, 0, 0, -76],
    "ZQ2-EX-07": [4.2, 0, 3.2, 6, 6.5, 5.5, -5, 1, 12, 1, 30, 1, 17, 42, 1, 2, 8, 62, 0, 30, 88, 0, -76],
}
BINDING_PROFILES = {
    "ZQ2-CF-01": ([0.112, 0.58, 0.68, 0.52, 0.2855, 0.622, 0.7, 0.55, 0.3, 0.036, 0, 0.85], [89, 58, 68, 52, 29]),
    "ZQ2-MA-01": ([0.46, 0.42, 0.76, 0.55, 0.1965, 0.566, 0.9, 0.85, 0.55, 0, 0, 0.65], [54, 42, 76, 55, 20]),
    "ZQ2-CR-01": ([0.47, 0.7225, 0.465, 0.7, 0.162, 0.568, 0.65, 0.6, 0.55, 0, 0, 0.72], [53, 72, 46, 70, 16]),
    "ZQ2-RH-01": ([0.76, 0.44, 0.66, 0.78, 0, 0, 0.9, 0.93, 0.65, 0, 0, 0.4], [24, 44, 66, 78, 0]),
    "ZQ2-LD-01": ([0.84, 0.66, 0.6, 0.73, 0.4355, 0.586, 0.65, 0.65, 0.92, 0, 0, 0.45], [16, 66, 60, 73, 44]),
    "ZQ2-AM-01": ([0.1085, 0.6, 0.62, 0.52, 0.9565, 0.742, 0.5, 0.35, 0.55, 0.044, 0.24, 0.8], [89, 60, 62, 52, 96]),
    "ZQ2-EX-01": ([0.147, 0.5, 0.72, 0.5, 0.5325, 0.731, 0.6, 0.4, 0.65, 0.77, 0, 0.6], [85, 50, 72, 50, 53]),
}

BANK_ORDER = ["CF", "MA", "CR", "RH", "LD", "AM", "EX"]
EFFECT_SECTIONS = {"chorus": "chorus.enabled", "delay": "delay.enabled", "reverb": "reverb.enabled"}


class Problems:
    def __init__(self):
        self.items = []

    def check(self, ok, message):
        if not ok:
            self.items.append(message)


def check_catalogue(catalogue, registry, lexicon):
    problems = Problems()
    check = problems.check
    by_id = {p["id"]: p for p in registry}
    defaults = {p["id"]: p["default"] for p in registry}
    records = catalogue["presets"]

    check(len(records) == 84, f"{len(records)} presets instead of 84")
    expected_ids = [f"ZQ2-{code}-{n:02d}" for code in BANK_ORDER for n in range(1, 13)]
    check([r["id"] for r in records] == expected_ids, "ids are not the 84 in bank order")
    names = [r["name"] for r in records]
    check(len(set(names)) == len(names), "preset names repeat")
    descriptions = [r["description"] for r in records]
    check(len(set(descriptions)) == len(descriptions), "descriptions repeat")
    stored_ids = [p["id"] for p in registry if p["id"] not in NOT_STORED]

    for r in records:
        rid = r["id"]
        params = r["parameters"]
        check(list(r) == RECORD_KEYS, f"{rid}: keys out of order")
        check(list(params) == stored_ids, f"{rid}: parameters not the 79 in registry order")
        for key, value in SHARED.items():
            check(params[key] == value, f"{rid}: {key} is {params[key]}, shared value is {value}")
        for pid, value in params.items():
            param = by_id[pid]
            check(param["min"] <= value <= param["max"], f"{rid}: {pid} {value} out of range")
            check(abs(legal_value(param, value) - f32(value)) <= 1e-4 * max(1.0, abs(value)),
                  f"{rid}: {pid} {value} is off its step")
        check(params["cab.model"] in (0, 1, 2), f"{rid}: cab.model must be 0, 1 or 2")
        for section, switch in EFFECT_SECTIONS.items():
            if params[switch] == 0:
                for pid in params:
                    if pid.startswith(section + ".") and pid not in SHARED:
                        check(params[pid] == defaults[pid], f"{rid}: {pid} set on a switched-off {section}")
        if params["mod.tremDepth"] == 0:
            for pid in ("mod.tremRate", "mod.tremSync", "mod.tremDivision"):
                check(params[pid] == defaults[pid], f"{rid}: {pid} set without tremolo")
        for pid, value in r["authoredOverrides"].items():
            check(params.get(pid) == value, f"{rid}: override {pid} differs from its parameter")

        text = r["description"]
        check(0 < len(text) <= MAX_DESCRIPTION, f"{rid}: description has {len(text)} characters")
        check(text.endswith(".") and text.count(".") == 1, f"{rid}: description is not one sentence")
        check(all(ord(c) < 0x370 for c in text), f"{rid}: description is not in Latin script")

        profile = r["searchProfile"]
        flags = r["featureFlags"]
        check(list(profile) == PROFILE_KEYS, f"{rid}: profile keys out of order")
        check(all(0 <= v <= 1 for v in profile.values()), f"{rid}: profile value outside 0..1")
        check(flags == feature_flags(params, profile["width"]), f"{rid}: stored flags differ from the rule")
        check(list(flags) == FLAG_KEYS, f"{rid}: flags out of order")
        spatial = flags["delay"] or flags["reverb"] or flags["room"]
        check((profile["space"] == 0) == (not spatial), f"{rid}: space 0 must mean no delay, reverb or room")
        check(abs(profile["space"] - space_estimate(params, flags)) <= SPACE_TOLERANCE,
              f"{rid}: space {profile['space']} far from its effects ({space_estimate(params, flags):.3f})")
        spread = spatial or flags["chorus"] or flags["motion"]
        check((profile["width"] == 0) == (flags["mono"] or not spread),
              f"{rid}: width 0 must mean mono or nothing that spreads the sound")
        check((profile["motion"] > 0) == (flags["chorus"] or flags["tremolo"] or flags["motion"]),
              f"{rid}: motion must follow chorus, tremolo and auto-pan")
        check((profile["shimmer"] > 0) == flags["shimmer"], f"{rid}: shimmer must follow the shimmer flag")
        check(r["character"] == character(profile), f"{rid}: character does not follow the profile")
        words = tone_words(profile)
        check(len(words) <= 2, f"{rid}: more than two tone words {words}")
        check(r["tags"] == tags(r["focus"], flags, profile), f"{rid}: tags do not follow the rule")
        check(2 <= len(r["tags"]) <= 9, f"{rid}: {len(r['tags'])} tags")

    for rid, row in BINDING_ROWS.items():
        params = next(r for r in records if r["id"] == rid)["parameters"]
        for pid, want in zip(BINDING_COLUMNS, row):
            check(params[pid] == want, f"{rid}: {pid} is {params[pid]}, must be {want}")
    for rid, (profile, char) in BINDING_PROFILES.items():
        record = next(r for r in records if r["id"] == rid)
        check(list(record["searchProfile"].values()) == profile, f"{rid}: search profile differs from its binding row")
        check(list(record["character"].values()) == char, f"{rid}: character differs from its binding row")

    flag_total = sum(1 for r in records if r["featureFlags"]["delay"])
    check(flag_total == 43, f"{flag_total} presets with delay instead of 43")
    dry_total = sum(1 for r in records if r["searchProfile"]["space"] == 0)
    check(dry_total == 18, f"{dry_total} dry presets instead of 18")

    if lexicon is not None:
        for message in search_model.check_worked_results(records, lexicon):
            problems.items.append(message)
    return problems.items


def load_lexicon(path):
    if not os.path.exists(path):
        return None
    with open(path, encoding="utf-8") as f:
        return json.load(f)


def render(catalogue):
    return json.dumps(catalogue, ensure_ascii=False, indent=2) + "\n"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true",
                        help="only verify that the file on disk matches the voicings")
    parser.add_argument("--output", default=OUTPUT_PATH)
    parser.add_argument("--lexicon", default=LEXICON_PATH,
                        help="tone lexicon used to check the search results")
    args = parser.parse_args()

    registry = load_registry()
    catalogue = build_catalogue(registry)
    lexicon = load_lexicon(args.lexicon)
    problems = check_catalogue(catalogue, registry, lexicon)
    if lexicon is None:
        print("note: no tone lexicon yet, the search results were not checked", file=sys.stderr)
    if problems:
        for p in problems:
            print("error:", p, file=sys.stderr)
        return 1

    text = render(catalogue)
    if args.check:
        with open(args.output, encoding="utf-8") as f:
            if f.read() != text:
                print(f"error: {args.output} is out of date; run {sys.argv[0]}", file=sys.stderr)
                return 1
        return 0
    with open(args.output, "w", encoding="utf-8", newline="\n") as f:
        f.write(text)
    print(f"wrote {args.output}: {len(catalogue['presets'])} presets, {len(text.encode('utf-8'))} bytes")
    return 0


if __name__ == "__main__":
    sys.exit(main())
