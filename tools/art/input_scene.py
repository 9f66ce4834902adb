"""INPUT page: the input panel with a guitar cable plugged in, above the edge of a pedalboard.

The band y 98..588 is shown under the header. The left strip (0, 100, 355, 380) is also the faded
backdrop of the library pages, so it holds only the wall's texture.
"""

import math

import numpy as np

from artkit import (COPPER, Picture, bevel, brushed, cable, circle, colour, cover, fbm, jack_socket, jewel,
                    knob, paper, plug_barrel, rounded_box, screw, shadow, smoothstep, spline, toggle,
                    value_noise)

WIDTH, HEIGHT = 1672, 941
PANEL = (430, 150, 1600, 396)
BOARD_TOP = 500
MAIN_JACK = (640, 273)


def wall(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    # Linen-like tooth on the wall: faint, long fibres in both directions.
    h, w = a.shape
    fibres = value_noise((h, w), 2.0, seed + 1, (14, 1)) + value_noise((h, w), 2.0, seed + 2, (1, 14))
    a.rgb[:] = np.clip(a.rgb * (1 + 0.014 * fibres[..., None]), 0, 1)


def panel(p, seed):
    x0, y0, x1, y1 = PANEL
    shadow(p, PANEL, lambda s: rounded_box(s, x0, y0, x1, y1, 22), (14, 20), 22, 0.45)
    a = p.area(x0 - 2, y0 - 2, x1 + 2, y1 + 2)
    d = rounded_box(a, x0, y0, x1, y1, 22)
    a.paint(cover(d), brushed(a, colour("3A3531"), seed, streak=0.08, sheen=0.16))
    bevel(a, d, 8, 0.5)
    trim = np.abs(rounded_box(a, x0 + 16, y0 + 16, x1 - 16, y1 - 16, 12)) - 1.6
    a.paint(cover(trim), COPPER * 1.2, 0.9)
    for sx, sy in ((x0 + 34, y0 + 34), (x1 - 34, y0 + 34), (x0 + 34, y1 - 34), (x1 - 34, y1 - 34)):
        screw(p, sx, sy, 7, 0.2 + sx * 0.01, metal=colour("A8A096"))
    # Engraved guides: a ring around each jack and the trim knob's scale.
    for (cx, cy, r) in ((MAIN_JACK[0], MAIN_JACK[1], 62), (840, 273, 50)):
        ring = np.abs(circle(a, cx, cy, r)) - 1.2
        a.paint(cover(ring), COPPER * 1.3, 0.6)
    for k in range(11):
        ang = math.radians(-150 + 30 * k - 90)
        dot = circle(a, 1080 + 70 * math.cos(ang), 273 + 70 * math.sin(ang), 2.8)
        a.paint(cover(dot), COPPER * 1.3, 0.8)
    jack_socket(p, 840, 273, 30)
    jack_socket(p, MAIN_JACK[0], MAIN_JACK[1], 30)
    knob(p, 1080, 273, 52, colour("1C1815"), colour("C98A55"), angle_deg=-15)
    toggle(p, 1280, 278, 19, up=True)
    jewel(p, 1460, 273, 17)


def pedalboard(p, seed):
    a = p.area(0, BOARD_TOP - 30, WIDTH, HEIGHT)
    top = BOARD_TOP
    # Shadow of the board's lip on the wall, then the loop-fabric surface and aluminium lip.
    a.light(-0.3, smoothstep(top - 15, top, a.y) * (a.y < top))
    surface = a.y > top + 14
    fabric = np.clip(colour("2B2724") * (1 + 0.06 * value_noise(a.shape, 2.5, seed + 8)[..., None]
                                         + 0.05 * fbm(a.shape, 80, seed + 9, 2)[..., None]), 0, 1)
    a.paint(surface.astype(np.float32) * cover(top + 14 - a.y + 0.5), fabric)
    a.light(-0.25 * smoothstep(top + 60, top + 14, a.y), surface.astype(np.float32))
    lip = np.abs(a.y - (top + 7)) - 7
    a.paint(cover(lip), colour("B8B1A7"))
    a.light(0.35 - 0.7 * np.clip((a.y - top) / 14, 0, 1) + 0.05 * value_noise(a.shape, 2, seed, (50, 1)),
            cover(lip))
    # The top edge of one pedal peeking up from the board, on the right.
    x0, x1, y0 = 1240, 1560, top + 28
    shadow(p, (x0, y0, x1, HEIGHT), lambda s: rounded_box(s, x0, y0, x1, HEIGHT + 60, 26), (10, 14), 14, 0.5)
    b = p.area(x0, y0, x1, HEIGHT)
    d = rounded_box(b, x0, y0, x1, HEIGHT + 60, 26)
    b.paint(cover(d), colour("EFE5D1") * (1 + 0.04 * fbm(b.shape, 9, seed + 3, 2)[..., None]))
    b.light(0.08 - 0.25 * (b.y - y0) / 200, cover(d))
    bevel(b, d, 12, 0.5)
    knob(p, 1400, y0 + 46, 28, colour("1D1916"), colour("C98A55"), angle_deg=20)


def guitar_cable(p):
    jx, jy = MAIN_JACK
    # Plug barrel seen from the front-top: it leaves the jack downwards, towards the viewer.
    run = spline([(jx - 4, jy + 58), (jx - 20, jy + 150), (jx - 80, BOARD_TOP - 10), (jx - 150, BOARD_TOP + 40),
                  (jx - 60, BOARD_TOP + 110), (jx + 120, BOARD_TOP + 120), (jx + 330, BOARD_TOP + 90),
                  (jx + 520, BOARD_TOP + 150), (jx + 560, HEIGHT + 40)], 14)
    cable(p, run, 11, colour("1F1B18"), shadow_offset=(12, 18))
    bx0, by0, bx1, by1 = jx - 24, jy - 20, jx + 24, jy + 70
    a, barrel = plug_barrel(p, bx0, by0, bx1, by1, 12, COPPER * 1.3, (12, 16))
    across = (a.x - jx) / 24
    knurl = 0.5 + 0.5 * np.cos(a.y * 1.6)
    a.light(-0.12 * knurl * ((a.y > jy + 8) & (a.y < jy + 40)), cover(barrel))
    # Strain relief: a ribbed dark sleeve tapering into the cable.
    sleeve = np.maximum(np.abs(a.x - jx + (a.y - jy - 62) * 0.06) - (16 - (a.y - jy - 62) * 0.12),
                        np.abs(a.y - (jy + 66)) - 12)
    a.paint(cover(sleeve), colour("241F1B"))
    a.light(0.18 * np.cos(a.y * 1.1) * 0.5 - 0.25 * across, cover(sleeve))


def draw():
    seed = 200
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    wall(p, seed)
    panel(p, seed)
    pedalboard(p, seed)
    guitar_cable(p)
    return p
