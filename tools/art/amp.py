"""The amplifier head in its three finishes (amp page backdrop, library detail and row thumbnail).

The face spans x 262..1428, y 168..616; the control panel's logo plate and knob cluster sit in the
thumbnail square (955, 250, 330, 320).
"""

import math
from dataclasses import dataclass

import numpy as np

from artkit import (COPPER, Picture, bevel, brushed, circle, colour, corner_guards, cover, fbm, jewel, knob,
                    mix, paper, rounded_box, screw, segment, shadow, smoothstep, strap_handle, tolex, toggle,
                    weave, wood)

WIDTH, HEIGHT = 1672, 941

SHELL = (262, 168, 1428, 616)
BAFFLE = (298, 204, 1392, 580)
GRILLE = (320, 226, 930, 558)
PANEL = (950, 226, 1370, 558)
KNOBS = [(1052, 398), (1188, 398), (1052, 500), (1188, 500)]
KNOB_ANGLES = [-40, 25, 10, -65]


@dataclass
class Finish:
    shell: str            # "wood", "tolex" or "metal"
    shell_light: np.ndarray
    shell_dark: np.ndarray
    baffle: np.ndarray
    cloth_light: np.ndarray
    cloth_dark: np.ndarray
    panel: np.ndarray
    piping: np.ndarray
    knob_body: np.ndarray
    knob_cap: np.ndarray
    plate: np.ndarray
    hardware: np.ndarray


FINISHES = [
    # 0 obsidian: black pebbled vinyl, dark silver cloth, dark steel panel with copper.
    Finish("tolex", colour("2C2825"), colour("171412"), colour("1B1816"), colour("77726A"), colour("3C3834"),
           colour("55514C"), colour("B0683A"), colour("141110"), colour("B87A4C"), colour("2A2623"),
           colour("A9A298")),
    # 1 walnut: walnut cabinet, oatmeal cloth, brushed copper panel.
    Finish("wood", colour("9A6438"), colour("4E2B16"), colour("2B1E16"), colour("D9C9A9"), colour("A8906C"),
           colour("B4703F"), colour("E8D9BC"), colour("221A15"), colour("C98A55"), colour("EFE4CF"),
           colour("C8A06A")),
    # 2 bronze: brushed bronze shell and panel, oxblood cloth, ivory knobs.
    Finish("metal", colour("A06A36"), colour("5A3818"), colour("3A1E19"), colour("7D342A"), colour("4A1A15"),
           colour("A67B4A"), colour("3A2A20"), colour("EDE3D0"), colour("9A5A32"), colour("2B211B"),
           colour("D2B57E")),
]


def backdrop(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    # The shelf the amp stands on, a little darker than the wall.
    floor = p.area(0, 624, WIDTH, HEIGHT)
    t = smoothstep(624, 700, floor.y)[..., None]
    floor.rgb[:] = mix(floor.rgb, floor.rgb * 0.93, t)
    a.light(-0.10, smoothstep(6, 0, np.abs(a.y - 624.5)) * 0.5)


def shell(p, f, seed):
    x0, y0, x1, y1 = SHELL
    shadow(p, SHELL, lambda s: rounded_box(s, x0, y0, x1, y1, 34), (16, 22), 26, 0.45)
    a = p.area(x0, y0, x1, y1)
    d = rounded_box(a, x0, y0, x1, y1, 34)
    if f.shell == "wood":
        surface = wood(a, f.shell_light, f.shell_dark, seed, ring_period=34)
    elif f.shell == "metal":
        surface = brushed(a, mix(f.shell_light, f.shell_dark, 0.35), seed, streak=0.06, sheen=0.3)
    else:
        base = mix(f.shell_light, f.shell_dark, 0.25)
        surface = tolex(a, base, seed)
    a.paint(cover(d), surface)
    # Broad light across the front and a rounded outer edge.
    u = (a.x - x0) / (x1 - x0)
    v = (a.y - y0) / (y1 - y0)
    a.light(0.08 - 0.16 * (0.5 * u + 0.6 * v), cover(d))
    bevel(a, d, 18, 0.4)
    corner_guards(p, SHELL, 34, f.hardware)


def baffle(p, f, seed):
    x0, y0, x1, y1 = BAFFLE
    a = p.area(x0 - 8, y0 - 8, x1 + 8, y1 + 8)
    # Piping between the shell and the baffle.
    pipe = rounded_box(a, x0 - 6, y0 - 6, x1 + 6, y1 + 6, 18)
    a.paint(cover(pipe), f.piping)
    bevel(a, pipe, 5, 0.45)
    d = rounded_box(a, x0, y0, x1, y1, 14)
    board = tolex(a, f.baffle, seed + 3, relief=0.05)
    a.paint(cover(d), board)
    bevel(a, d, 6, 0.35, raised=False)


def grille(p, f, seed):
    x0, y0, x1, y1 = GRILLE
    a = p.area(x0, y0, x1, y1)
    d = rounded_box(a, x0, y0, x1, y1, 12)
    cloth = weave(a, f.cloth_light, f.cloth_dark, period=5.5)
    folds = fbm(a.shape, 160, seed + 11, 2)[..., None] * 0.06
    cloth = np.clip(cloth * (1 + folds), 0, 1)
    a.paint(cover(d), cloth)
    u = (a.x - x0) / (x1 - x0)
    v = (a.y - y0) / (y1 - y0)
    # Speaker shadows just showing through the cloth.
    for cx in (x0 + (x1 - x0) * 0.28, x0 + (x1 - x0) * 0.72):
        ring = circle(a, cx, (y0 + y1) / 2 + 6, 132)
        a.light(-0.10 * smoothstep(40, -60, ring) + -0.05 * smoothstep(8, 0, np.abs(ring + 18)), cover(d))
    a.light(0.10 - 0.2 * (0.5 * u + 0.7 * v), cover(d))
    bevel(a, d, 10, 0.35, raised=False)


def emblem(p, f, cx, cy):
    """Logo plate: an enamel oval framed in metal with an engraved wave; no lettering."""
    rx, ry = 118, 34
    shadow(p, (cx - rx, cy - ry, cx + rx, cy + ry),
           lambda s: rounded_box(s, cx - rx, cy - ry, cx + rx, cy + ry, ry), (6, 9), 9, 0.4)
    a = p.area(cx - rx - 6, cy - ry - 6, cx + rx + 6, cy + ry + 6)
    outer = rounded_box(a, cx - rx, cy - ry, cx + rx, cy + ry, ry)
    a.paint(cover(outer), f.hardware)
    a.light(0.3 * np.cos(2 * np.arctan2(a.y - cy, (a.x - cx) * 0.35) + 1.4) * 0.6, cover(outer))
    bevel(a, outer, 4, 0.45)
    inner = rounded_box(a, cx - rx + 8, cy - ry + 8, cx + rx - 8, cy + ry - 8, ry - 8)
    a.paint(cover(inner), f.plate)
    a.light(0.10 - 0.18 * (a.y - (cy - ry)) / (2 * ry), cover(inner))
    bevel(a, inner, 4, 0.3, raised=False)
    # Engraved wave and two dots: reads as a maker's mark at any size.
    wave_y = cy + 9 * np.sin((a.x - cx) / 19.0) * np.exp(-((a.x - cx) / 80.0) ** 2)
    line = np.abs(a.y - wave_y) - 2.2
    line = np.maximum(line, np.abs(a.x - cx) - 84)
    ink = COPPER if f.plate.mean() > 0.5 else colour("C98A55")
    a.paint(cover(line) * cover(inner), ink)
    for dx in (-98, 98):
        a.paint(cover(circle(a, cx + dx, cy, 4.5)), ink)


def panel(p, f, seed):
    x0, y0, x1, y1 = PANEL
    a = p.area(x0 - 2, y0 - 2, x1 + 2, y1 + 2)
    d = rounded_box(a, x0, y0, x1, y1, 12)
    a.paint(cover(d), brushed(a, f.panel, seed + 21, streak=0.07, sheen=0.18))
    bevel(a, d, 5, 0.45)
    # Engraved guide rings around each knob and a divider before the switch column.
    for (cx, cy) in KNOBS:
        ring = np.abs(circle(a, cx, cy, 56)) - 0.9
        a.light(-0.22, cover(ring))
        for k in range(11):
            ang = math.radians(-150 + 30 * k - 90)
            tick = segment(a, cx + 58 * math.cos(ang), cy + 58 * math.sin(ang),
                           cx + 64 * math.cos(ang), cy + 64 * math.sin(ang), 1.2)
            a.light(-0.3, cover(tick))
    groove = np.abs(a.x - 1292) - 1.0
    a.light(-0.25, cover(groove) * cover(np.abs(a.y - (y0 + y1) / 2) - 140))
    a.light(0.18, cover(np.abs(a.x - 1294.5) - 0.8) * cover(np.abs(a.y - (y0 + y1) / 2) - 140))
    for sx, sy in ((x0 + 16, y0 + 16), (x1 - 16, y0 + 16), (x0 + 16, y1 - 16), (x1 - 16, y1 - 16)):
        screw(p, sx, sy, 6, 0.5 + sx * 0.01, metal=f.hardware)
    emblem(p, f, 1120, 292)
    for (cx, cy), ang in zip(KNOBS, KNOB_ANGLES):
        knob(p, cx, cy, 46, f.knob_body, f.knob_cap, angle_deg=ang)
    jewel(p, 1332, 300, 15)
    toggle(p, 1332, 420, 13, up=True)
    toggle(p, 1332, 505, 13, up=False)


def feet(p, f):
    for cx in (340, 1350):
        shadow(p, (cx - 40, 612, cx + 40, 634), lambda s: rounded_box(s, cx - 40, 610, cx + 40, 632, 8),
               (6, 6), 6, 0.5)
        a = p.area(cx - 44, 606, cx + 44, 636)
        d = rounded_box(a, cx - 40, 610, cx + 40, 632, 8)
        a.paint(cover(d), colour("1C1714"))
        a.light(0.15 - 0.3 * (a.y - 610) / 22, cover(d))


def draw(finish_index):
    f = FINISHES[finish_index]
    seed = 100 + finish_index
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    backdrop(p, seed)
    feet(p, f)
    leather = colour("241E1A") if finish_index == 0 else colour("3B2A20")
    strap_handle(p, 735, 955, 150, leather, f.hardware)
    shell(p, f, seed)
    baffle(p, f, seed)
    grille(p, f, seed)
    panel(p, f, seed)
    return p
