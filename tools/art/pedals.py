"""FX page: four pedals on a board (GATE, CHORUS, DELAY, REVERB from left to right).

The page paints each pedal's LED at y 176 and lays its caption on the plate (y 374..436: light enamel
on the light pedals for ink lettering, dark enamel on the dark ones for the page's gold lettering) and
its knob and switch over the knob (y 289) and the footswitch (y 569).
"""

import math

import numpy as np

from artkit import (COPPER, Picture, bevel, blur, cable, circle, colour, cover, fbm, knob, paper, plug_barrel,
                    rounded_box, screw, shadow, spline, wood)

WIDTH, HEIGHT = 2197, 716
CANVAS_SCALE = 1600 / 2197  # the page shows the whole picture 1600 wide
# The page centres each pedal's LED, knob and switch at canvas x 324 + 322 k, but its caption tile
# (240 wide) at 318 + 318 k, drifting left pedal by pedal. Each body is centred between the two and
# its caption plate spans nearly the whole body, so every tile lies on its plate.
CENTRES = [(324 + 322 * k) / CANVAS_SCALE for k in range(4)]
TILE_CENTRES = [(318 + 318 * k) / CANVAS_SCALE for k in range(4)]
BODY_CENTRES = [(c + t) / 2 for c, t in zip(CENTRES, TILE_CENTRES)]
HALF_WIDTH = 200
TOP, BOTTOM = 78, 664
LED_Y, KNOB_Y, KNOB_R = 176, 289, 59
PLATE = (374, 436)
SWITCH_Y = 569

# Body paint, whether it is light, and the engraving colour on it.
BODIES = [
    (colour("EFE5D1"), True),   # GATE: ivory
    (colour("2F2629"), False),  # CHORUS: dark plum-graphite
    (colour("E2CCA5"), True),   # DELAY: sand
    (colour("1F262B"), False),  # REVERB: blue-black
]


def board(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    x0, y0, x1, y1 = 40, 28, WIDTH - 40, HEIGHT - 22
    shadow(p, (x0, y0, x1, y1), lambda s: rounded_box(s, x0, y0, x1, y1, 26), (12, 18), 22, 0.35)
    b = p.area(x0, y0, x1, y1)
    d = rounded_box(b, x0, y0, x1, y1, 26)
    b.paint(cover(d), wood(b, colour("B68C5E"), colour("8A603C"), seed, ring_period=19))
    u = (b.x - x0) / (x1 - x0)
    v = (b.y - y0) / (y1 - y0)
    b.light(0.06 - 0.14 * (0.3 * u + 0.7 * v), cover(d))
    bevel(b, d, 10, 0.35)


JACK_OFFSET = 118  # top-mounted jacks sit this far either side of a body's centre


def top_plug(p, x):
    """A straight copper plug standing in a top-mounted jack."""
    a, plug = plug_barrel(p, x - 12, TOP - 30, x + 12, TOP + 6, 6, COPPER * 1.2, (5, 7))
    a.light(-0.2, cover(np.abs(a.y - (TOP - 12)) - 1.0) * cover(plug))


def patch_cables(p):
    """Cables looping over the pedals' tops: in from the left, pedal to pedal, out to the right."""
    left = [b - JACK_OFFSET for b in BODY_CENTRES]
    right = [b + JACK_OFFSET for b in BODY_CENTRES]
    runs = [[(150, -30), (left[0] - 70, 26), (left[0], TOP - 30)]]
    for k in range(3):
        mid = (right[k] + left[k + 1]) / 2
        runs.append([(right[k], TOP - 30), (mid, 30), (left[k + 1], TOP - 30)])
    runs.append([(right[3], TOP - 30), (right[3] + 70, 26), (WIDTH - 150, -30)])
    for run in runs:
        cable(p, spline(run, 16), 6.5, colour("1C1916"))
    for x in left + right:
        top_plug(p, x)


def motif(a, k, cx, y, ink, strength):
    """A small engraved figure per effect: gate step, chorus waves, delay repeats, reverb arcs."""
    if k == 0:
        step = np.where(a.x < cx, y + 10, y - 10)
        tread = np.maximum(np.abs(a.y - step) - 2, np.abs(a.x - cx) - 62)
        riser = np.maximum(np.abs(a.x - cx) - 2, np.abs(a.y - y) - 12)
        d = np.minimum(tread, riser)
    elif k == 1:
        d = np.full(a.shape, 1e9, np.float32)
        for shift in (0.0, 1.4):
            d = np.minimum(d, np.abs(a.y - (y + 10 * np.sin((a.x - cx) / 10.0 + shift))) * 0.85 - 1.8)
        d = np.maximum(d, np.abs(a.x - cx) - 62)
    elif k == 2:
        d = np.full(a.shape, 1e9, np.float32)
        for i in range(5):
            d = np.minimum(d, circle(a, cx - 56 + 28 * i, y, 8 - 1.3 * i))
    else:
        rho = np.hypot(a.x - cx, a.y - (y + 14))
        arcs = np.abs((rho % 12) - 6) - 1.8
        d = np.maximum(arcs, np.maximum(rho - 40, 9 - rho))
        d = np.maximum(d, a.y - (y + 14))  # the upper half only
    a.paint(cover(d), ink, strength)


def footswitch(p, cx, cy):
    shadow(p, (cx - 44, cy - 44, cx + 44, cy + 44), lambda s: circle(s, cx, cy, 44), (6, 9), 9, 0.45)
    a = p.area(cx - 50, cy - 50, cx + 50, cy + 50)
    dx, dy = a.x - cx, a.y - cy
    theta = np.arctan2(dy, dx)
    rho = np.hypot(dx, dy)
    hexagon = np.maximum(np.abs(dx) * 0.866 + np.abs(dy) * 0.5, np.abs(dy)) - 42
    a.paint(cover(hexagon), colour("BEB6AB"))
    a.light(0.3 * np.cos(2 * (theta + 0.8)), cover(hexagon))
    bevel(a, hexagon, 4, 0.4)
    a.light(-0.35, blur(cover(rho - 33), 3) * (1 - cover(rho - 30)))
    cap = rho - 30
    a.paint(cover(cap), colour("D7D1C8"))
    a.light(0.22 * np.cos(2 * (theta + 0.9)) + 0.05 * np.cos(rho * 1.3) + 0.15 * -(dy / 30), cover(cap))
    bevel(a, cap, 5, 0.45)
    inner = rho - 17
    a.light(-0.12, cover(np.abs(inner) - 1.2))


def pedal(p, k, seed):
    cx = CENTRES[k]
    body, light = BODIES[k]
    x0, x1 = BODY_CENTRES[k] - HALF_WIDTH, BODY_CENTRES[k] + HALF_WIDTH
    shadow(p, (x0, TOP, x1, BOTTOM), lambda s: rounded_box(s, x0, TOP, x1, BOTTOM, 30), (14, 20), 20, 0.5)
    a = p.area(x0 - 4, TOP - 4, x1 + 4, BOTTOM + 4)
    d = rounded_box(a, x0, TOP, x1, BOTTOM, 30)
    # Enamel with a faint hammered texture and broad light from the upper left.
    hammer = fbm(a.shape, 9, seed + k, 2)[..., None] * (0.03 if light else 0.09)
    paint = np.clip(body * (1 + hammer), 0, 1)
    a.paint(cover(d), paint)
    u = (a.x - x0) / (x1 - x0)
    v = (a.y - TOP) / (BOTTOM - TOP)
    a.light((0.10 if light else 0.14) - 0.22 * (0.45 * u + 0.55 * v), cover(d))
    bevel(a, d, 16, 0.5)
    ink = COPPER if light else colour("C88A58")
    # LED recess: the page draws the lamp itself on top.
    led = circle(a, cx, LED_Y, 17)
    a.light(-0.18 if light else -0.3, cover(led))
    bevel(a, led, 4, 0.35, raised=False)
    # Knob scale dots.
    for i in range(11):
        ang = math.radians(-135 + 27 * i - 90)
        r = KNOB_R + 16
        a.paint(cover(circle(a, cx + r * math.cos(ang), KNOB_Y + r * math.sin(ang), 2.6)), ink, 0.85)
    # Caption plate framed in copper: the page letters the light pedals in ink and the dark ones in
    # pale gold, so the plate takes the body's side of light and dark.
    py0, py1 = PLATE
    frame = rounded_box(a, x0 + 8, py0 - 6, x1 - 8, py1 + 6, 12)
    a.paint(cover(frame), COPPER * 1.1)
    a.light(0.25 * (0.5 - (a.y - py0) / (py1 - py0)), cover(frame))
    bevel(a, frame, 3, 0.5)
    plate = rounded_box(a, x0 + 14, py0, x1 - 14, py1, 6)
    a.paint(cover(plate), colour("F6EFE2") if light else colour("1C1718"))
    a.light(0.05 - 0.08 * (a.y - py0) / (py1 - py0), cover(plate))
    bevel(a, plate, 3, 0.25, raised=False)
    motif(a, k, cx, 486, ink, 0.8)
    # Pinstripe framing the lower half.
    stripe = np.abs(rounded_box(a, x0 + 18, PLATE[1] + 24, x1 - 18, BOTTOM - 18, 16)) - 1.0
    a.paint(cover(stripe), ink, 0.55)
    for sx, sy in ((x0 + 22, TOP + 22), (x1 - 22, TOP + 22), (x0 + 22, BOTTOM - 22), (x1 - 22, BOTTOM - 22)):
        screw(p, sx, sy, 5.5, 0.4 + k, metal=colour("A9A196"))
    knob(p, cx, KNOB_Y, KNOB_R, colour("1D1916"), colour("C98A55"), angle_deg=-20 + 25 * k)
    footswitch(p, cx, SWITCH_Y)


def draw():
    seed = 400
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    board(p, seed)
    for k in range(4):
        pedal(p, k, seed)
    patch_cables(p)
    return p
