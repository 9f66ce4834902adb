"""The voicings of the 84 factory presets: what each one sets, how it reads to the
tone search, and its one-line description.

make_factory_presets.py turns this into resources/factory_presets.json and
derives everything else (shared constants, flags, character, tags, references).

How a preset's parameters come together, later entries winning:
  1. the registry defaults,
  2. the values shared by every factory preset (make_factory_presets.SHARED),
  3. its bank's base voicing (BANKS[code].base),
  4. what the preset itself sets (the helpers below).
A switched-off effect keeps its registry defaults: the helpers only ever write an
effect's settings together with its enable switch.

"tone" holds the nine profile dimensions that describe how a preset feels:
    warmth, brightness, body, space, width, attack, tightness, sustain, dynamics
The other three ("gain", "motion", "shimmer") follow from the parameters
(see make_factory_presets.derived_profile).
"""

from collections import namedtuple

Bank = namedtuple("Bank", "code name category focus pickup base")
Preset = namedtuple("Preset", "bank name variant settings tone text")

DIVISIONS = ["1/32", "1/16T", "1/16", "1/8T", "1/16D", "1/8", "1/4T", "1/8D", "1/4", "1/4D", "1/2", "1/1"]
REVERB_TYPES = {"room": 0, "plate": 1, "hall": 2}
CHANNELS = {"clean": 0, "drive": 1}


# --- helpers: each returns the parameter values one part of a voicing sets -------------

def amp(channel, gain, bass, middle, treble, presence, master, blend=None):
    values = {"amp.channel": CHANNELS[channel], "amp.gain": gain, "amp.bass": bass,
              "amp.middle": middle, "amp.treble": treble, "amp.presence": presence,
              "amp.master": master}
    if blend is not None:
        values["amp.blend"] = blend
    return values


def cab(model, room, mic1=None, position1=None, balance=None):
    values = {"cab.model": model, "cab.room": room}
    for key, value in (("cab.mic1", mic1), ("cab.position1", position1), ("cab.micBalance", balance)):
        if value is not None:
            values[key] = value
    return values


def gate(threshold, attack=None, hold=None, release=None):
    values = {"gate.threshold": threshold}
    for key, value in (("gate.attack", attack), ("gate.hold", hold), ("gate.release", release)):
        if value is not None:
            values[key] = value
    return values


def chorus(mix, rate=0.8):
    return {"chorus.enabled": 1, "chorus.mix": mix, "chorus.rate": rate}


def delay(mix, feedback, division, pingpong=False, highcut=6500, duck=6):
    return {"delay.enabled": 1, "delay.mix": mix, "delay.feedback": feedback,
            "delay.division": DIVISIONS.index(division), "delay.pingpong": 1 if pingpong else 0,
            "delay.highcut": highcut, "delay.duck": duck}


def reverb(kind, decay, mix, predelay=20, size=50, highcut=7000):
    return {"reverb.enabled": 1, "reverb.type": REVERB_TYPES[kind], "reverb.decay": decay,
            "reverb.mix": mix, "reverb.predelay": predelay, "reverb.size": size,
            "reverb.highcut": highcut}


def tremolo(depth, rate=None, sync=None):
    values = {"mod.tremDepth": depth}
    if sync is not None:
        values.update({"mod.tremSync": 1, "mod.tremDivision": DIVISIONS.index(sync)})
    else:
        values["mod.tremRate"] = rate
    return values


def motion(amount):
    return {"mod.motion": amount}


def shimmer(amount):
    return {"mod.shimmer": amount}


def stereo(width):
    return {"mod.width": width}


def lowcut(hz):
    return {"input.lowcut": hz}


MONO = {"output.mono": 1}


def preset(bank, name, variant, *parts, tone, text):
    settings = {}
    for part in parts:
        settings.update(part)
    return Preset(bank, name, variant, settings, tone, text)


# --- banks -------------------------------------------------------------------------------

BANKS = [
    Bank("CF", "Living Clean", "Clean", "clean/fingerstyle", "single-coil neck / split middle", {
        "gate.threshold": -74, "gate.attack": 0.5, "gate.hold": 40, "gate.release": 160,
        "input.lowcut": 40,
        **amp("clean", 3.2, 4.2, 5.6, 6.0, 5.1, -3),
        "cab.model": 0, "cab.mic1": 0, "cab.position1": 45, "cab.position2": 30,
        "cab.micBalance": 40, "cab.room": 12, "cab.lowcut": 70, "cab.highcut": 9500}),
    Bank("MA", "Precision Forms", "Drive", "modern articulate", "split bridge / medium-output humbucker", {
        "gate.threshold": -62, "gate.attack": 0.3, "gate.hold": 20, "gate.release": 80,
        "input.lowcut": 60,
        **amp("drive", 3.4, 2.8, 6.8, 6.4, 5.7, -5),
        "cab.model": 0, "cab.mic1": 2, "cab.position1": 35, "cab.position2": 40,
        "cab.micBalance": 35, "cab.room": 5, "cab.lowcut": 90, "cab.highcut": 8000}),
    Bank("CR", "Copper Breakup", "Crunch", "crunch", "neck/bridge humbucker, guitar volume 6–10", {
        "gate.threshold": -67, "gate.attack": 0.8, "gate.hold": 40, "gate.release": 140,
        "input.lowcut": 35,
        **amp("drive", 3.5, 4.7, 6.6, 4.6, 4.3, -3),
        "cab.model": 1, "cab.mic1": 2, "cab.position1": 50, "cab.position2": 40,
        "cab.micBalance": 50, "cab.room": 6, "cab.lowcut": 75, "cab.highcut": 7500}),
    Bank("RH", "Rooted Rhythm", "Drive", "rhythm", "bridge humbucker, standard/drop/7-string", {
        "gate.threshold": -50, "gate.attack": 0.2, "gate.hold": 10, "gate.release": 50,
        "input.lowcut": 70,
        **amp("drive", 6.4, 3.5, 6.0, 6.0, 5.2, -6),
        "cab.model": 2, "cab.mic1": 2, "cab.position1": 30, "cab.position2": 45,
        "cab.micBalance": 30, "cab.room": 0, "cab.lowcut": 95, "cab.highcut": 7000}),
    Bank("LD", "Singing Bronze", "Lead", "lead", "neck/bridge humbucker", {
        "gate.threshold": -66, "gate.attack": 0.6, "gate.hold": 60, "gate.release": 220,
        "input.lowcut": 55,
        **amp("drive", 7.2, 3.4, 7.4, 5.6, 4.8, -5),
        "cab.model": 2, "cab.mic1": 2, "cab.position1": 40, "cab.position2": 40,
        "cab.micBalance": 45, "cab.room": 6, "cab.lowcut": 85, "cab.highcut": 7000}),
    Bank("AM", "Still Horizons", "Ambient", "ambient", "single-coil / split, sustained chords", {
        "gate.threshold": -82, "gate.attack": 1.0, "gate.hold": 80, "gate.release": 300,
        "input.lowcut": 45,
        **amp("clean", 3.1, 3.5, 5.6, 6.0, 5.0, -3),
        "cab.model": 0, "cab.mic1": 0, "cab.position1": 50, "cab.position2": 30,
        "cab.micBalance": 40, "cab.room": 18, "cab.lowcut": 80, "cab.highcut": 9000}),
    Bank("EX", "Unbound Motion", "Experimental", "experimental",
         "single/split/humbucker; texture and motion", {
        "gate.threshold": -76, "gate.attack": 0.5, "gate.hold": 40, "gate.release": 150,
        "input.lowcut": 50,
        **amp("clean", 4.2, 3.2, 6.0, 6.5, 5.5, -5),
        "cab.model": 1, "cab.mic1": 0, "cab.position1": 50, "cab.position2": 35,
        "cab.micBalance": 50, "cab.room": 12, "cab.lowcut": 80, "cab.highcut": 8500}),
]


# --- presets, bank by bank, 01 to 12 -------------------------------------------------------
#                                 warmth bright body  space   width  attack tight sustain dynamics

PRESETS = [
    # CF: Living Clean
    preset("CF", "Fenwa Bloom Clean", 0,
           amp("clean", 3.2, 4.2, 5.6, 6.0, 5.1, -3), cab(0, 12), chorus(18, rate=0.7),
           reverb("room", 1.3, 18), gate(-74),
           tone=(0.58, 0.68, 0.52, 0.2855, 0.622, 0.70, 0.55, 0.30, 0.85),
           text="Otvoren čist ton sa blagim korusom i malom sobom."),
    preset("CF", "Fenwa Morning Coffee", 1,
           amp("clean", 3.6, 5.2, 5.4, 4.8, 4.2, -3), cab(1, 10, mic1=1, position1=40),
           reverb("plate", 1.6, 14, predelay=15), gate(-72),
           tone=(0.76, 0.52, 0.60, 0.246, 0.60, 0.58, 0.50, 0.35, 0.82),
           text="Mekan jutarnji ton: ribbon mikrofon i nežna ploča."),
    preset("CF", "Fenwa Ivory Strings", 2,
           amp("clean", 2.8, 3.8, 5.2, 6.8, 6.0, -3), cab(0, 8, position1=35),
           reverb("plate", 1.8, 20, predelay=25), gate(-76),
           tone=(0.48, 0.80, 0.46, 0.303, 0.61, 0.72, 0.52, 0.38, 0.88),
           text="Svetle, zvonke žice za arpeđa uz svetlucavu ploču."),
    preset("CF", "Fenwa Clear Branches", 0,
           amp("clean", 3.0, 4.0, 5.8, 6.4, 5.6, -3), cab(0, 6),
           delay(12, 18, "1/16", highcut=5500, duck=4), reverb("room", 1.1, 12), gate(-74),
           tone=(0.52, 0.72, 0.50, 0.247, 0.58, 0.80, 0.62, 0.30, 0.84),
           text="Razgovetni akordi sa kratkim slapback odjekom."),
    preset("CF", "Fenwa Dry Paper", 1,
           amp("clean", 3.4, 4.4, 6.0, 5.8, 5.0, -3), cab(1, 0), gate(-72),
           tone=(0.50, 0.62, 0.50, 0, 0, 0.78, 0.66, 0.25, 0.86),
           text="Suv, blizak ton bez sobe i efekata, kao uz sam zvučnik."),
    preset("CF", "Fenwa Glass Touch", 0,
           amp("clean", 2.6, 3.6, 5.0, 7.2, 6.5, -3), cab(0, 10, position1=30),
           chorus(22, rate=0.6), delay(14, 25, "1/8D"), reverb("plate", 2.2, 22), gate(-76),
           tone=(0.44, 0.86, 0.42, 0.420, 0.70, 0.74, 0.50, 0.42, 0.86),
           text="Staklasto svetao vrh, korus i tačkasta ponavljanja."),
    preset("CF", "Fenwa Soft Grain", 1,
           amp("clean", 4.6, 5.0, 5.6, 5.0, 4.4, -3), cab(1, 8, mic1=1),
           reverb("room", 1.4, 14), gate(-72),
           tone=(0.70, 0.50, 0.62, 0.229, 0.58, 0.62, 0.54, 0.42, 0.80),
           text="Tek naznaka zrna kad se žica jače zakači."),
    preset("CF", "Fenwa Tapping Dew", 2,
           amp("clean", 3.4, 3.8, 6.2, 6.6, 5.8, -3), cab(0, 8),
           delay(16, 28, "1/8D"), reverb("plate", 1.6, 16), gate(-70, attack=0.3),
           tone=(0.50, 0.74, 0.48, 0.342, 0.64, 0.84, 0.72, 0.50, 0.78),
           text="Precizan tapping sa rosnim ponavljanjem sa tačkom."),
    preset("CF", "Fenwa Wide Canopy", 0,
           amp("clean", 3.0, 4.2, 5.4, 6.2, 5.4, -3), cab(0, 16), chorus(26, rate=0.5),
           delay(18, 30, "1/8D", pingpong=True), reverb("hall", 2.8, 22), stereo(150), gate(-76),
           tone=(0.54, 0.66, 0.50, 0.497, 0.86, 0.64, 0.46, 0.48, 0.84),
           text="Široka krošnja: korus, ping-pong i hala oko gitare."),
    preset("CF", "Fenwa Single Lantern", 1,
           amp("clean", 3.8, 4.6, 5.8, 5.6, 4.8, -3), cab(1, 14),
           reverb("room", 1.6, 16), gate(-72),
           tone=(0.64, 0.58, 0.56, 0.286, 0.60, 0.66, 0.56, 0.40, 0.84),
           text="Jedna melodija na vratnom magnetu, osvetljena sobom."),
    preset("CF", "Fenwa Plucked Copper", 2,
           amp("clean", 4.0, 4.8, 6.2, 5.4, 5.2, -3), cab(1, 0, mic1=2, position1=35),
           gate(-70, attack=0.2, hold=30),
           tone=(0.66, 0.60, 0.58, 0, 0, 0.82, 0.70, 0.28, 0.84),
           text="Suvo trzanje sa bakarnom sredinom i brzim napadom."),
    preset("CF", "Fenwa Living Air", 0,
           amp("clean", 2.9, 3.8, 5.4, 6.4, 5.6, -3), cab(0, 24),
           reverb("hall", 3.2, 24, predelay=30), gate(-78),
           tone=(0.52, 0.70, 0.46, 0.472, 0.72, 0.62, 0.44, 0.50, 0.86),
           text="Vazdušast ton u velikoj sobi i hali, bez ponavljanja."),

    # MA: Precision Forms
    preset("MA", "Fenwa Exact Lines", 0,
           amp("drive", 3.4, 2.8, 6.8, 6.4, 5.7, -5), cab(0, 5),
           delay(9, 22, "1/8"), reverb("plate", 1.3, 8), gate(-62),
           tone=(0.42, 0.76, 0.55, 0.1965, 0.566, 0.90, 0.85, 0.55, 0.65),
           text="Precizne linije uz blag drive i kratka ponavljanja."),
    preset("MA", "Fenwa Bronze Tap", 2,
           amp("drive", 4.0, 3.0, 6.6, 6.2, 5.4, -5), cab(2, 4),
           delay(14, 26, "1/8D"), reverb("plate", 1.5, 12), gate(-60),
           tone=(0.50, 0.68, 0.60, 0.266, 0.60, 0.88, 0.82, 0.62, 0.60),
           text="Bronzani tapping kroz 4x12 uz ponavljanje sa tačkom."),
    preset("MA", "Fenwa Split Current", 1,
           amp("drive", 3.0, 3.2, 6.2, 6.8, 6.2, -4), cab(0, 6, mic1=0),
           reverb("room", 1.2, 10), gate(-64),
           tone=(0.38, 0.80, 0.46, 0.172, 0.56, 0.86, 0.78, 0.50, 0.70),
           text="Razdvojen namotaj i mali drive: oštar i lagan odziv."),
    preset("MA", "Fenwa Staccato Roots", 0,
           amp("drive", 4.2, 2.6, 6.4, 6.2, 5.6, -5), cab(0, 0), gate(-58, hold=5, release=40),
           tone=(0.44, 0.70, 0.58, 0, 0, 0.92, 0.92, 0.45, 0.60),
           text="Suv stakato za kratke rifove, gejt seče odmah."),
    preset("MA", "Fenwa Copper Snap", 1,
           amp("drive", 3.6, 3.0, 6.6, 6.8, 6.2, -5), cab(1, 8),
           reverb("room", 0.9, 8), gate(-62),
           tone=(0.46, 0.78, 0.52, 0.152, 0.57, 0.90, 0.84, 0.50, 0.66),
           text="Pucketav napad kroz 1x12 sa kratkom sobom."),
    preset("MA", "Fenwa Fine Edges", 2,
           amp("drive", 3.8, 2.6, 6.2, 7.0, 6.4, -5), cab(0, 0), gate(-60),
           tone=(0.36, 0.84, 0.48, 0, 0, 0.90, 0.86, 0.48, 0.62),
           text="Suve, fine ivice sa istaknutim visokim za brze pasaže."),
    preset("MA", "Fenwa Hybrid Flame", 0,
           amp("drive", 5.2, 3.2, 6.6, 6.0, 5.4, -6, blend=75), cab(0, 6),
           delay(12, 24, "1/4"), reverb("plate", 1.8, 14), gate(-60),
           tone=(0.50, 0.68, 0.60, 0.295, 0.60, 0.84, 0.78, 0.66, 0.62),
           text="Hibrid: četvrtina neobrađenog signala ispod drajva."),
    preset("MA", "Fenwa Geometric Pulse", 2,
           amp("drive", 4.4, 3.0, 6.4, 6.4, 5.8, -5), cab(2, 4),
           delay(16, 32, "1/16D", pingpong=True), reverb("room", 1.0, 8), gate(-60),
           tone=(0.44, 0.70, 0.58, 0.225, 0.64, 0.88, 0.86, 0.56, 0.58),
           text="Ritmična ping-pong ponavljanja na šesnaestinu s tačkom."),
    preset("MA", "Fenwa Clear Alloy", 1,
           amp("drive", 2.6, 3.4, 6.0, 6.4, 5.8, -4), cab(1, 8), chorus(16, rate=0.9),
           reverb("room", 1.2, 10), gate(-64),
           tone=(0.46, 0.74, 0.50, 0.182, 0.60, 0.84, 0.76, 0.48, 0.74),
           text="Jasna legura: tek načet drive sa blagim korusom."),
    preset("MA", "Fenwa Dry Precision", 0,
           amp("drive", 4.6, 2.8, 6.6, 6.2, 5.6, -5), cab(0, 0), gate(-58, hold=8, release=45),
           tone=(0.42, 0.72, 0.60, 0, 0, 0.92, 0.94, 0.50, 0.58),
           text="Suva preciznost: zategnut bas za tehničke rifove."),
    preset("MA", "Fenwa Wide Filigree", 2,
           amp("drive", 3.6, 3.0, 6.4, 6.6, 6.0, -5), cab(0, 8), chorus(24, rate=0.6),
           delay(16, 28, "1/8D", pingpong=True), reverb("hall", 2.4, 16), stereo(150), gate(-62),
           tone=(0.42, 0.76, 0.50, 0.370, 0.82, 0.84, 0.74, 0.60, 0.64),
           text="Filigran u širokoj slici: korus, ping-pong i hala."),
    preset("MA", "Fenwa Harmonic Frame", 1,
           amp("drive", 4.8, 3.2, 7.0, 6.0, 5.8, -5), cab(1, 6),
           reverb("plate", 2.0, 14), gate(-60),
           tone=(0.50, 0.70, 0.62, 0.240, 0.58, 0.86, 0.80, 0.64, 0.60),
           text="Flažoleti iskaču iz srednjih tonova uz kratku ploču."),

    # CR: Copper Breakup
    preset("CR", "Fenwa Velvet Crunch", 1,
           amp("drive", 3.5, 4.7, 6.6, 4.6, 4.3, -3), cab(1, 6),
           reverb("room", 1.2, 9), gate(-67),
           tone=(0.7225, 0.465, 0.70, 0.162, 0.568, 0.65, 0.60, 0.55, 0.72),
           text="Baršunast kranč, topao i pun, sa malo sobe."),
    preset("CR", "Fenwa Walnut Breakup", 1,
           amp("clean", 8.8, 5.2, 6.2, 5.0, 4.6, -4), cab(1, 10, mic1=1),
           reverb("room", 1.4, 12), gate(-66),
           tone=(0.76, 0.52, 0.68, 0.219, 0.60, 0.62, 0.52, 0.50, 0.86),
           text="Orahov ton na rubu pucanja: lomi se kad jače trzneš."),
    preset("CR", "Fenwa Copper Chords", 2,
           amp("drive", 3.2, 4.4, 6.8, 5.2, 4.8, -3), cab(1, 8),
           reverb("plate", 1.4, 12), gate(-66),
           tone=(0.66, 0.54, 0.66, 0.209, 0.58, 0.70, 0.64, 0.52, 0.74),
           text="Bakarni akordi sa jakom sredinom i kratkom pločom."),
    preset("CR", "Fenwa Late Night Crunch", 0,
           amp("drive", 3.8, 5.0, 6.0, 4.0, 3.8, -4), cab(0, 8, mic1=1),
           delay(12, 22, "1/4"), reverb("hall", 2.2, 14), gate(-68),
           tone=(0.70, 0.34, 0.66, 0.318, 0.62, 0.58, 0.56, 0.60, 0.70),
           text="Tamniji noćni kranč sa dalekim ponavljanjem i halom."),
    preset("CR", "Fenwa Sunset Drive", 1,
           amp("drive", 4.6, 4.6, 6.4, 5.0, 4.6, -4), cab(1, 6),
           delay(14, 26, "1/8D"), reverb("plate", 1.8, 14), gate(-64),
           tone=(0.68, 0.50, 0.70, 0.307, 0.60, 0.66, 0.62, 0.66, 0.64),
           text="Zalazak: jači kranč skoro do drajva, uz ponavljanje."),
    preset("CR", "Fenwa Bronze Rake", 2,
           amp("drive", 4.0, 4.0, 6.4, 6.0, 5.4, -4), cab(1, 8),
           reverb("room", 1.0, 8), gate(-66),
           tone=(0.58, 0.66, 0.62, 0.155, 0.57, 0.76, 0.66, 0.50, 0.72),
           text="Grabljanje preko žica: svetliji kranč za svaki trzaj."),
    preset("CR", "Fenwa Warm Ash", 0,
           amp("drive", 3.4, 5.4, 6.2, 5.2, 4.6, -3), cab(0, 10, mic1=1),
           reverb("room", 1.3, 12), gate(-67),
           tone=(0.80, 0.55, 0.72, 0.2155, 0.60, 0.60, 0.56, 0.54, 0.74),
           text="Pepeljast, topao kranč sa ribbon mikrofonom."),
    preset("CR", "Fenwa Paper Rhythm", 1,
           amp("drive", 3.8, 4.2, 6.6, 5.4, 5.0, -3), cab(1, 0), gate(-64, hold=20),
           tone=(0.62, 0.56, 0.62, 0, 0, 0.80, 0.74, 0.46, 0.70),
           text="Suv ritam kranč, tanak kao papir, za brze akorde."),
    preset("CR", "Fenwa Amber Current", 2,
           amp("drive", 3.6, 4.6, 6.4, 4.8, 4.4, -3), cab(1, 8), tremolo(30, rate=4.5),
           reverb("plate", 1.6, 14), gate(-66),
           tone=(0.70, 0.48, 0.66, 0.236, 0.60, 0.64, 0.58, 0.54, 0.72),
           text="Ćilibarni kranč sa laganim tremolom kroz akorde."),
    preset("CR", "Fenwa Touchwood", 1,
           amp("clean", 7.8, 4.8, 6.2, 5.2, 4.8, -4), cab(1, 0, mic1=2), gate(-68),
           tone=(0.64, 0.58, 0.60, 0, 0, 0.70, 0.60, 0.44, 0.88),
           text="Suvo drvo: lomi se samo pod jačim trzajem."),
    preset("CR", "Fenwa Thick Branch", 0,
           amp("drive", 4.4, 6.0, 6.6, 4.6, 4.2, -4), cab(2, 6),
           reverb("room", 1.2, 10), gate(-64),
           tone=(0.70, 0.40, 0.82, 0.172, 0.57, 0.60, 0.60, 0.60, 0.66),
           text="Debela grana: gust kranč kroz 4x12 sa puno tela."),
    preset("CR", "Fenwa Silver Edge", 2,
           amp("drive", 3.8, 3.8, 6.2, 6.6, 6.0, -4), cab(1, 6),
           delay(10, 20, "1/8"), reverb("plate", 1.4, 10), gate(-66),
           tone=(0.52, 0.74, 0.56, 0.229, 0.60, 0.78, 0.66, 0.52, 0.72),
           text="Srebrna ivica: najsvetliji kranč banke, kratak odjek."),

    # RH: Rooted Rhythm
    preset("RH", "Fenwa Granite Drive", 0,
           amp("drive", 6.4, 3.5, 6.0, 6.0, 5.2, -6), cab(2, 0), gate(-50),
           tone=(0.44, 0.66, 0.78, 0, 0, 0.90, 0.93, 0.65, 0.40),
           text="Granitni ritam drive, zategnut i suv, za rifove."),
    preset("RH", "Fenwa Black Roots", 2,
           amp("drive", 7.4, 4.2, 4.8, 6.2, 5.6, -7), cab(2, 0), gate(-46),
           tone=(0.50, 0.60, 0.84, 0, 0, 0.88, 0.90, 0.72, 0.36),
           text="Crni koren: teži zvuk, udubljena sredina, niski štimovi."),
    preset("RH", "Fenwa Low Timber", 1,
           amp("drive", 6.8, 4.6, 5.6, 5.4, 4.8, -6), cab(2, 6), lowcut(50),
           reverb("room", 0.8, 6), gate(-50),
           tone=(0.60, 0.52, 0.86, 0.118, 0.55, 0.84, 0.86, 0.68, 0.40),
           text="Nisko drvo: debeo donji registar i trunka sobe."),
    preset("RH", "Fenwa Cut Stone", 0,
           amp("drive", 6.6, 3.2, 6.4, 6.4, 5.6, -6), cab(2, 0), gate(-48, hold=5),
           tone=(0.40, 0.70, 0.76, 0, 0, 0.94, 0.95, 0.62, 0.38),
           text="Klesani kamen: najoštriji prigušeni rif u banci."),
    preset("RH", "Fenwa Mid Foundation", 2,
           amp("drive", 6.2, 3.6, 7.2, 5.8, 5.0, -6), cab(2, 0), gate(-50),
           tone=(0.52, 0.60, 0.82, 0, 0, 0.88, 0.90, 0.64, 0.42),
           text="Sredina u prvom planu da rif probije kroz bend."),
    preset("RH", "Fenwa Iron Canopy", 0,
           amp("drive", 6.6, 3.6, 6.2, 6.2, 5.4, -6), cab(2, 10),
           delay(8, 12, "1/16", pingpong=True, duck=10), reverb("plate", 1.6, 10), stereo(140),
           gate(-50),
           tone=(0.46, 0.64, 0.78, 0.242, 0.70, 0.86, 0.86, 0.66, 0.40),
           text="Gvozdena krošnja: širok ritam i kratak ping-pong."),
    preset("RH", "Fenwa Open Fenwas", 1,
           amp("drive", 6.0, 3.8, 6.0, 6.0, 5.2, -6), cab(2, 12),
           reverb("room", 1.2, 10), gate(-52),
           tone=(0.50, 0.64, 0.76, 0.202, 0.60, 0.82, 0.80, 0.70, 0.45),
           text="Otvoreni akordi zvone u sobi, drive bez gušenja."),
    preset("RH", "Fenwa Seventh Ground", 2,
           amp("drive", 7.2, 3.0, 6.0, 6.0, 5.4, -7), cab(2, 0), lowcut(80), gate(-46),
           tone=(0.42, 0.64, 0.80, 0, 0, 0.92, 0.95, 0.66, 0.36),
           text="Za sedam žica: čvrst najdonji bas i brz gejt."),
    preset("RH", "Fenwa Rhythm Left", 0,
           amp("drive", 6.8, 3.6, 6.2, 5.8, 5.0, -6), cab(2, 0, balance=70), gate(-50),
           tone=(0.48, 0.60, 0.80, 0, 0, 0.90, 0.90, 0.66, 0.40),
           text="Levi kanal duplog ritma: tamniji mikrofon."),
    preset("RH", "Fenwa Rhythm Right", 1,
           amp("drive", 6.6, 3.4, 6.0, 6.4, 5.6, -6), cab(1, 0, balance=20), gate(-50),
           tone=(0.42, 0.70, 0.74, 0, 0, 0.90, 0.90, 0.64, 0.40),
           text="Desni kanal duplog ritma: svetlija 1x12 kutija."),
    preset("RH", "Fenwa Mono Monolith", 2,
           amp("drive", 6.7, 3.6, 5.8, 6.0, 5.2, -6), cab(2, 0), MONO, gate(-48),
           tone=(0.46, 0.62, 0.82, 0, 0, 0.90, 0.92, 0.68, 0.38),
           text="Monolit: jedan centralni zid rifa bez stereo slike."),
    preset("RH", "Fenwa Bronze Resistance", 2,
           amp("drive", 7.0, 4.0, 6.6, 5.6, 5.0, -6), cab(2, 0), gate(-48),
           tone=(0.56, 0.58, 0.82, 0, 0, 0.86, 0.88, 0.70, 0.40),
           text="Bronzani otpor: zasićen, gust rif sa punom sredinom."),

    # LD: Singing Bronze
    preset("LD", "Fenwa Red Desert Solo", 2,
           amp("drive", 7.2, 3.4, 7.4, 5.6, 4.8, -5), cab(2, 6),
           delay(24, 34, "1/4"), reverb("plate", 2.5, 18), gate(-66),
           tone=(0.66, 0.60, 0.73, 0.4355, 0.586, 0.65, 0.65, 0.92, 0.45),
           text="Pustinjski solo: pevljiva sredina i dugo ponavljanje."),
    preset("LD", "Fenwa Silk Sustain", 1,
           amp("drive", 7.6, 3.8, 7.0, 4.8, 4.2, -5), cab(1, 6),
           delay(20, 36, "1/4"), reverb("hall", 3.0, 20), gate(-66),
           tone=(0.70, 0.46, 0.70, 0.451, 0.60, 0.50, 0.56, 0.95, 0.40),
           text="Svilen, beskrajan sustain sa mekim vrhom i halom."),
    preset("LD", "Fenwa Bronze Voice", 2,
           amp("drive", 7.0, 3.2, 7.8, 5.6, 5.0, -5), cab(2, 6),
           delay(18, 30, "1/8D"), reverb("plate", 2.2, 16), gate(-64),
           tone=(0.62, 0.60, 0.74, 0.366, 0.58, 0.64, 0.64, 0.90, 0.46),
           text="Bronzani glas: naglašena sredina peva kao vokal."),
    preset("LD", "Fenwa Lantern Flight", 0,
           amp("drive", 6.8, 3.4, 7.0, 6.0, 5.2, -5), cab(2, 8),
           delay(26, 42, "1/4D", pingpong=True), reverb("hall", 3.4, 22), gate(-66),
           tone=(0.58, 0.64, 0.70, 0.538, 0.72, 0.62, 0.60, 0.92, 0.48),
           text="Let lampiona: solo lebdi na ping-pong ponavljanjima."),
    preset("LD", "Fenwa Neck Horizon", 1,
           amp("drive", 6.6, 4.2, 6.8, 4.6, 4.2, -5), cab(1, 8, mic1=1),
           delay(20, 32, "1/4"), reverb("hall", 2.8, 20), gate(-66),
           tone=(0.70, 0.42, 0.76, 0.450, 0.62, 0.52, 0.56, 0.90, 0.50),
           text="Solo na vratnom magnetu: okrugao, mek vrh i hala."),
    preset("LD", "Fenwa Fast Flame", 0,
           amp("drive", 7.8, 3.0, 6.8, 6.2, 5.6, -5), cab(2, 4),
           reverb("plate", 1.4, 10), gate(-58, hold=20),
           tone=(0.50, 0.70, 0.70, 0.169, 0.56, 0.82, 0.84, 0.86, 0.40),
           text="Brzi plamen za šred, bez ponavljanja da note ne mute."),
    preset("LD", "Fenwa Wide Gold", 2,
           amp("drive", 7.0, 3.4, 7.2, 5.8, 5.0, -5), cab(2, 8), chorus(18, rate=0.7),
           delay(22, 36, "1/8D", pingpong=True), reverb("hall", 2.8, 20), stereo(160), gate(-66),
           tone=(0.60, 0.62, 0.72, 0.466, 0.86, 0.62, 0.60, 0.90, 0.48),
           text="Široko zlato: solo raširen korusom i ping-pongom."),
    preset("LD", "Fenwa Dark Ribbon", 1,
           amp("drive", 6.8, 4.0, 7.0, 3.6, 3.4, -5), cab(1, 6, mic1=1),
           delay(18, 30, "1/4"), reverb("plate", 2.4, 16), gate(-66),
           tone=(0.76, 0.18, 0.76, 0.373, 0.58, 0.50, 0.58, 0.90, 0.46),
           text="Tamna traka: ribbon mikrofon skida oštrinu sola."),
    preset("LD", "Fenwa Bare Solo", 0,
           amp("drive", 7.0, 3.4, 7.2, 5.8, 5.0, -5), cab(2, 0), gate(-62),
           tone=(0.60, 0.62, 0.74, 0, 0, 0.68, 0.70, 0.86, 0.48),
           text="Go solo bez ikakvih efekata, suv i sasvim blizak."),
    preset("LD", "Fenwa Gentle Fire", 1,
           amp("drive", 4.8, 4.2, 6.8, 5.0, 4.6, -4), cab(1, 8),
           delay(16, 28, "1/8D"), reverb("plate", 2.0, 16), gate(-66),
           tone=(0.70, 0.50, 0.68, 0.356, 0.60, 0.60, 0.58, 0.80, 0.62),
           text="Nežna vatra: blaži solo drive koji prati prste."),
    preset("LD", "Fenwa Long Arc", 2,
           amp("drive", 7.4, 3.6, 7.2, 5.4, 4.8, -5), cab(2, 8),
           delay(24, 48, "1/2"), reverb("hall", 4.2, 24), gate(-68),
           tone=(0.64, 0.56, 0.72, 0.582, 0.66, 0.56, 0.58, 0.97, 0.42),
           text="Dugi luk: polovine, visok povrat i hala za spore fraze."),
    preset("LD", "Fenwa Final Bronze", 0,
           amp("drive", 7.6, 3.6, 7.2, 5.8, 5.2, -5), cab(2, 8),
           delay(22, 38, "1/4"), reverb("hall", 3.2, 22), gate(-66),
           tone=(0.62, 0.62, 0.76, 0.502, 0.64, 0.64, 0.64, 0.92, 0.42),
           text="Završna bronza: najveći solo banke za kraj pesme."),

    # AM: Still Horizons
    preset("AM", "Fenwa Glass Horizon", 0,
           amp("clean", 3.1, 3.5, 5.6, 6.0, 5.0, -3), cab(0, 18), chorus(22, rate=0.5),
           delay(26, 45, "1/4D", pingpong=True), reverb("hall", 7.5, 44, predelay=30),
           shimmer(24), gate(-82),
           tone=(0.60, 0.62, 0.52, 0.9565, 0.742, 0.50, 0.35, 0.55, 0.80),
           text="Stakleni horizont: duga hala, ponavljanja i blag šimer."),
    preset("AM", "Fenwa Cloud Walker", 1,
           amp("clean", 3.4, 3.8, 5.4, 5.6, 4.8, -1), cab(0, 16), chorus(26, rate=0.4),
           delay(28, 50, "1/4D", pingpong=True), reverb("hall", 6.0, 40, predelay=30),
           motion(20), gate(-82),
           tone=(0.62, 0.56, 0.54, 0.874, 0.84, 0.46, 0.32, 0.66, 0.78),
           text="Hod po oblacima: korus i spori auto-pan nose akorde."),
    preset("AM", "Fenwa Still Lake", 2,
           amp("clean", 2.8, 3.6, 5.4, 5.8, 4.8, -3), cab(0, 16),
           reverb("hall", 8.0, 38, predelay=40), gate(-84),
           tone=(0.60, 0.56, 0.50, 0.740, 0.72, 0.44, 0.30, 0.62, 0.84),
           text="Mirno jezero: samo duga hala, bez ponavljanja."),
    preset("AM", "Fenwa Golden Mist", 1,
           amp("clean", 3.6, 4.4, 5.6, 4.8, 4.2, -3), cab(1, 14, mic1=1),
           delay(24, 44, "1/4"), reverb("hall", 6.5, 42, predelay=30), shimmer(18), gate(-82),
           tone=(0.70, 0.44, 0.58, 0.867, 0.74, 0.42, 0.32, 0.64, 0.80),
           text="Zlatna izmaglica: mekši ton, ribbon i tih šimer."),
    preset("AM", "Fenwa Moon Canopy", 0,
           amp("clean", 3.0, 3.6, 5.4, 6.2, 5.2, -1), cab(0, 20), chorus(24, rate=0.35),
           delay(26, 46, "1/2", pingpong=True), reverb("hall", 7.0, 40, predelay=30),
           stereo(170), gate(-82),
           tone=(0.56, 0.64, 0.48, 0.910, 0.92, 0.46, 0.30, 0.60, 0.80),
           text="Mesečeva krošnja: najšira slika banke, ping-pong."),
    preset("AM", "Fenwa Distant Bonsai", 2,
           amp("clean", 3.2, 3.4, 5.8, 5.2, 4.6, -3), cab(0, 20),
           delay(22, 38, "1/4D"), reverb("hall", 5.5, 46, predelay=70), gate(-82),
           tone=(0.62, 0.50, 0.50, 0.883, 0.74, 0.40, 0.30, 0.60, 0.80),
           text="Daleki bonsai: dug predilej gura gitaru u dubinu."),
    preset("AM", "Fenwa Red Horizon", 0,
           amp("clean", 6.0, 4.0, 6.0, 5.4, 4.8, -4), cab(0, 14),
           delay(26, 48, "1/4"), reverb("hall", 6.0, 38, predelay=30), gate(-80),
           tone=(0.66, 0.54, 0.60, 0.828, 0.74, 0.50, 0.36, 0.70, 0.74),
           text="Crveni horizont: ton na ivici loma pod dugom halom."),
    preset("AM", "Fenwa Quiet Temple", 1,
           amp("clean", 2.8, 3.8, 5.4, 5.4, 4.6, -3), cab(0, 18),
           delay(18, 36, "1/2"), reverb("plate", 5.0, 36, predelay=40), gate(-84),
           tone=(0.62, 0.52, 0.50, 0.730, 0.70, 0.44, 0.32, 0.62, 0.86),
           text="Tihi hram: retke polovine i duga ploča za spore note."),
    preset("AM", "Fenwa Clear Rain", 2,
           amp("clean", 2.8, 3.2, 5.2, 6.8, 6.0, -3), cab(0, 12),
           delay(28, 42, "1/8D", pingpong=True), reverb("plate", 4.5, 34), gate(-82),
           tone=(0.46, 0.80, 0.44, 0.729, 0.80, 0.60, 0.40, 0.56, 0.82),
           text="Bistra kiša: svetle kapi ponavljanja levo i desno."),
    preset("AM", "Fenwa Slow Season", 1,
           amp("clean", 3.2, 3.8, 5.6, 5.6, 4.8, -1), cab(0, 14), tremolo(30, rate=0.8),
           delay(24, 44, "1/2"), reverb("hall", 7.0, 40, predelay=30), gate(-82),
           tone=(0.62, 0.54, 0.52, 0.865, 0.74, 0.44, 0.32, 0.66, 0.80),
           text="Spora sezona: lagan tremolo diše kroz dugu halu."),
    preset("AM", "Fenwa Afterglow", 0,
           amp("clean", 3.0, 3.6, 5.4, 6.0, 5.2, -3), cab(0, 16),
           delay(24, 46, "1/4"), reverb("hall", 9.0, 46, predelay=30), shimmer(36), gate(-84),
           tone=(0.58, 0.62, 0.50, 0.980, 0.76, 0.40, 0.28, 0.70, 0.80),
           text="Naknadni sjaj: najduži rep banke i jači šimer."),
    preset("AM", "Fenwa Soft Air", 2,
           amp("clean", 3.0, 3.8, 5.4, 5.6, 4.8, -1), cab(0, 12), chorus(16, rate=0.6),
           delay(18, 34, "1/4D"), reverb("hall", 4.5, 30), gate(-82),
           tone=(0.60, 0.56, 0.50, 0.620, 0.70, 0.50, 0.38, 0.56, 0.84),
           text="Mek vazduh: najblaži prostor banke i nežan korus."),

    # EX: Unbound Motion
    preset("EX", "Fenwa Neon Tremolo", 0,
           amp("clean", 4.2, 3.2, 6.0, 6.5, 5.5, -5), cab(1, 12), chorus(30, rate=1.1),
           delay(15, 42, "1/8"), reverb("hall", 4.5, 23), tremolo(82, rate=5.5), motion(30),
           gate(-76),
           tone=(0.50, 0.72, 0.50, 0.5325, 0.731, 0.60, 0.40, 0.65, 0.60),
           text="Neonski tremolo do dna, uz auto-pan, korus i halu."),
    preset("EX", "Fenwa Bronze Infinity", 2,
           amp("drive", 4.6, 3.8, 6.4, 5.4, 4.8, -5), cab(1, 10),
           delay(30, 72, "1/2"), reverb("hall", 10.0, 40), gate(-70),
           tone=(0.62, 0.54, 0.64, 0.980, 0.76, 0.50, 0.44, 0.98, 0.50),
           text="Bronzana beskonačnost: ponavljanja skoro bez kraja."),
    preset("EX", "Fenwa Glass Fracture", 0,
           amp("clean", 3.8, 3.0, 5.6, 7.0, 6.4, -5), cab(1, 8), tremolo(70, sync="1/16"),
           delay(20, 30, "1/16"), reverb("plate", 2.0, 16), gate(-74),
           tone=(0.42, 0.84, 0.42, 0.380, 0.66, 0.82, 0.62, 0.46, 0.64),
           text="Staklena pukotina: sečen tremolo na šesnaestine."),
    preset("EX", "Fenwa Mono Ink", 1,
           amp("drive", 5.4, 4.4, 6.2, 5.4, 4.8, -5), cab(1, 0), tremolo(45, sync="1/8"), MONO,
           gate(-70),
           tone=(0.60, 0.56, 0.68, 0, 0, 0.78, 0.72, 0.56, 0.56),
           text="Mono mastilo: suv, pulsirajući drive u samom centru."),
    preset("EX", "Fenwa Prism Delay", 2,
           amp("clean", 3.6, 3.4, 5.6, 6.4, 5.8, -5), cab(1, 10), chorus(20, rate=1.2),
           delay(34, 55, "1/8D", pingpong=True), reverb("plate", 2.4, 18), stereo(170),
           gate(-76),
           tone=(0.48, 0.72, 0.46, 0.546, 0.90, 0.62, 0.46, 0.70, 0.66),
           text="Prizma: gusta ping-pong ponavljanja kroz korus."),
    preset("EX", "Fenwa Hollow Moon", 0,
           amp("clean", 4.0, 4.0, 2.8, 6.0, 5.2, -2), cab(1, 12), chorus(40, rate=0.3),
           delay(20, 40, "1/4"), reverb("hall", 5.0, 30), motion(24), gate(-76),
           tone=(0.52, 0.66, 0.36, 0.655, 0.82, 0.50, 0.40, 0.66, 0.66),
           text="Šuplji mesec: izdubljena sredina i dubok korus."),
    preset("EX", "Fenwa Shimmer Thread", 1,
           amp("clean", 4.2, 3.2, 6.0, 6.5, 5.5, -5), cab(1, 12), chorus(30, rate=0.6),
           delay(17, 42, "1/4"), reverb("hall", 8.0, 62, predelay=40), motion(30), shimmer(88),
           gate(-76),
           tone=(0.52, 0.74, 0.44, 1.0, 0.80, 0.46, 0.34, 0.80, 0.60),
           text="Šimer nit: oktava iznad pluta kroz ogromnu halu."),
    preset("EX", "Fenwa Rapid Leaves", 2,
           amp("clean", 4.4, 3.4, 5.8, 6.4, 5.6, -5), cab(1, 8), tremolo(60, rate=9.0),
           reverb("room", 1.2, 12), gate(-74),
           tone=(0.50, 0.70, 0.46, 0.202, 0.60, 0.70, 0.56, 0.46, 0.64),
           text="Brzo lišće: treperav tremolo od devet herca."),
    preset("EX", "Fenwa Split Reflection", 0,
           amp("clean", 3.8, 3.6, 5.8, 6.2, 5.4, -5), cab(1, 10),
           delay(30, 40, "1/4", pingpong=True), reverb("plate", 2.0, 18), stereo(200), gate(-76),
           tone=(0.50, 0.66, 0.46, 0.481, 0.96, 0.62, 0.48, 0.60, 0.66),
           text="Podeljen odraz: odjek skače s kraja na kraj slike."),
    preset("EX", "Fenwa Broken Geometry", 2,
           amp("drive", 5.0, 3.6, 5.6, 6.4, 6.0, -6), cab(2, 6), tremolo(85, sync="1/32"),
           delay(22, 30, "1/16T"), gate(-40, attack=0.1, hold=0, release=10),
           tone=(0.48, 0.68, 0.60, 0.151, 0.62, 0.90, 0.82, 0.40, 0.60),
           text="Slomljena geometrija: sečkan drive, tvrd gejt, triole."),
    preset("EX", "Fenwa Indie Lantern", 1,
           amp("clean", 5.2, 4.2, 6.0, 5.8, 5.0, -4), cab(1, 10), chorus(20, rate=0.9),
           tremolo(40, rate=5.0), reverb("room", 1.6, 16), gate(-74),
           tone=(0.60, 0.62, 0.52, 0.266, 0.66, 0.64, 0.50, 0.48, 0.74),
           text="Indi fenjer: drhtav tremolo i korus za sanjive akorde."),
    preset("EX", "Fenwa Fenwa Echoes", 0,
           amp("clean", 3.6, 3.6, 5.8, 6.0, 5.4, -5), cab(1, 10),
           delay(32, 58, "1/4D", pingpong=True), reverb("hall", 3.5, 22), motion(18), gate(-76),
           tone=(0.52, 0.66, 0.48, 0.616, 0.84, 0.58, 0.46, 0.76, 0.66),
           text="Višestruki odjeci koji kruže kroz stereo polje."),
]
