"""OUTPUT page: a cream output console in a walnut frame, the big level knob in the middle.

The page's level control sits over the knob (centre 1085, 390, radius 112); its caption and value
lie on the plain light enamel above (y 225..263) and below (y 516..554) the knob.
"""

import math

import numpy as np

from artkit import (COPPER, Picture, bevel, blur, brushed, circle, colour, cover, ellipse, fbm, jack_socket,
                    jewel, knob, paper, rounded_box, screw, segment, shadow, smoothstep, toggle, wood)

WIDTH, HEIGHT = 2163, 727
KNOB = (1085, 390, 112)
FRAME = (70, 62, 2093, 700)
FACE = (118, 104, 2045, 656)
METER = (1520, 236, 1900, 486)
ENAMEL = colour("F1E9DB")


def console(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    x0, y0, x1, y1 = FRAME
    shadow(p, FRAME, lambda s: rounded_box(s, x0, y0, x1, y1, 30), (14, 20), 24, 0.4)
    f = p.area(x0, y0, x1, y1)
    d = rounded_box(f, x0, y0, x1, y1, 30)
    f.paint(cover(d), wood(f, colour("8E5B33"), colour("4A2A17"), seed, ring_period=30))
    f.light(0.06 - 0.14 * (f.y - y0) / (y1 - y0), cover(d))
    bevel(f, d, 14, 0.45)
    fx0, fy0, fx1, fy1 = FACE
    face = rounded_box(f, fx0, fy0, fx1, fy1, 14)
    f.light(-0.5, blur(cover(face + 3), 5) * (1 - cover(face)))
    mottle = fbm(f.shape, 220, seed + 4, 2)[..., None] * 0.025
    f.paint(cover(face), np.clip(ENAMEL * (1 + mottle), 0, 1))
    u = (f.x - fx0) / (fx1 - fx0)
    v = (f.y - fy0) / (fy1 - fy0)
    f.light(0.05 - 0.08 * (0.4 * u + 0.6 * v), cover(face))
    bevel(f, face, 5, 0.3)
    # Copper pinstripes dividing the console into three fields.
    for x in (790, 1390):
        line = np.maximum(np.abs(f.x - x) - 1.2, np.abs(f.y - 380) - 220)
        f.paint(cover(line), COPPER, 0.6)
    border = np.abs(rounded_box(f, fx0 + 22, fy0 + 22, fx1 - 22, fy1 - 22, 10)) - 1.0
    f.paint(cover(border), COPPER, 0.45)
    for sx, sy in ((fx0 + 44, fy0 + 44), (fx1 - 44, fy0 + 44), (fx0 + 44, fy1 - 44), (fx1 - 44, fy1 - 44)):
        screw(p, sx, sy, 7, 0.3 + sx * 0.003)


def level_knob(p):
    """The knob sits in a dark well ringed by a copper collar; all of it stays within radius 120 so
    the caption and value above and below keep plain enamel."""
    cx, cy, r = KNOB
    a = p.area(cx - r - 20, cy - r - 20, cx + r + 20, cy + r + 20)
    rho = np.hypot(a.x - cx, a.y - cy)
    theta = np.arctan2(a.y - cy, a.x - cx)
    collar = rho - (r + 8)
    a.paint(cover(collar), COPPER * 1.15)
    a.light(0.25 * np.cos(2 * (theta + 0.8)), cover(collar))
    bevel(a, collar, 4, 0.5)
    well = rho - (r + 1)
    a.paint(cover(well), colour("2A2320"))
    a.light(-0.3, cover(well))
    bevel(a, well, 6, 0.45, raised=False)
    knob(p, cx, cy, r - 10, colour("1E1A17"), colour("C88954"), angle_deg=35, shadow_length=0.5)


def output_jacks(p):
    # Two outputs and a ground-lift switch on the left field.
    for x in (350, 540):
        ring = p.area(x - 60, 300 - 60, x + 60, 300 + 60)
        engraved = np.abs(circle(ring, x, 300, 52)) - 1.0
        ring.paint(cover(engraved), COPPER, 0.55)
        jack_socket(p, x, 300, 30)
    a = p.area(300, 350, 600, 440)
    link = np.maximum(np.abs(a.y - 395) - 1.0, np.abs(a.x - 445) - 95)
    drops = np.minimum(np.maximum(np.abs(a.x - 350) - 1.0, np.abs(a.y - 374) - 21),
                       np.maximum(np.abs(a.x - 540) - 1.0, np.abs(a.y - 374) - 21))
    stem = np.maximum(np.abs(a.x - 445) - 1.0, np.abs(a.y - 412) - 17)
    a.paint(cover(np.minimum(np.minimum(link, drops), stem)), COPPER, 0.55)
    toggle(p, 445, 478, 21, up=True)
    jewel(p, 690, 300, 16, glass=colour("D9822B"))
    louvres(p, 230, 700)


def louvres(p, x0, x1, y0=548, y1=602):
    """Pressed ventilation slots: a shaded lower lip and a lit upper edge each."""
    a = p.area(x0 - 4, y0 - 4, x1 + 4, y1 + 4)
    count = 9
    step = (x1 - x0) / count
    for i in range(count):
        cx = x0 + step * (i + 0.5)
        slot = rounded_box(a, cx - step * 0.28, y0, cx + step * 0.28, y1, step * 0.28)
        a.paint(cover(slot), colour("2A2320"), 0.8)
        bevel(a, slot, 6, 0.6, raised=False)


def vu_meter(p, seed):
    x0, y0, x1, y1 = METER
    shadow(p, METER, lambda s: rounded_box(s, x0, y0, x1, y1, 20), (8, 12), 12, 0.4)
    a = p.area(x0 - 4, y0 - 4, x1 + 4, y1 + 4)
    bezel = rounded_box(a, x0, y0, x1, y1, 20)
    a.paint(cover(bezel), brushed(a, colour("2C2724"), seed + 2, streak=0.06, sheen=0.15))
    bevel(a, bezel, 6, 0.45)
    face = rounded_box(a, x0 + 18, y0 + 18, x1 - 18, y1 - 18, 8)
    a.paint(cover(face), colour("EFE0BF"))
    v = (a.y - y0) / (y1 - y0)
    a.light(0.10 - 0.25 * v, cover(face))
    # Inner shadow under the bezel's lip.
    a.light(-0.35, blur(1 - cover(face + 8), 6) * cover(face))
    # Scale arc with ticks and the red zone, pivot below the face.
    px, py, radius = (x0 + x1) / 2, y1 + 20, 205
    rho = np.hypot(a.x - px, a.y - py)
    ang = np.degrees(np.arctan2(a.x - px, py - a.y))
    arc = np.where(np.abs(ang) < 36, np.abs(rho - radius) - 1.3, 1e9)
    a.paint(cover(arc) * cover(face), colour("3A2E26"))
    red = np.where((ang > 18) & (ang < 36), np.abs(rho - radius - 5) - 4.5, 1e9)
    a.paint(cover(red) * cover(face), colour("B54A2A"))
    for k in range(13):
        t = math.radians(-36 + 6 * k)
        length = 20 if k % 3 == 0 else 11
        tick = segment(a, px + radius * math.sin(t), py - radius * math.cos(t),
                       px + (radius + length) * math.sin(t), py - (radius + length) * math.cos(t), 1.4)
        a.paint(cover(tick) * cover(face), colour("3A2E26") if k < 9 else colour("B54A2A"))
    # Needle resting a little left of centre, with its shadow; its pivot hides under a dark cowl.
    t = math.radians(-22)
    nx, ny = px + (radius + 14) * math.sin(t), py - (radius + 14) * math.cos(t)
    needle_shadow = segment(a, px + 6, py + 8, nx + 6, ny + 8, 1.6)
    a.light(-0.25, blur(cover(needle_shadow), 3) * cover(face))
    needle = segment(a, px, py, nx, ny, 1.4)
    a.paint(cover(needle) * cover(face), colour("1E1A17"))
    cowl = ellipse(a, px, y1 - 18, 70, 34)
    a.paint(cover(cowl) * cover(face), colour("2C2724"))
    a.light(0.2 - 0.4 * (a.y - (y1 - 52)) / 40, cover(cowl) * cover(face))
    # Glass: a soft diagonal reflection.
    glare = smoothstep(0.0, 0.3, 1 - np.abs(((a.x - x0) * 0.4 - (a.y - y0)) / 120.0 - 0.2))
    a.light(0.18 * glare, cover(face))


def draw():
    seed = 500
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    console(p, seed)
    output_jacks(p)
    vu_meter(p, seed)
    louvres(p, 1470, 1950)
    level_knob(p)
    return p
