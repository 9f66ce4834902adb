"""Library sidebar foot: a coiled cable, a pick and a curl of string in the lower left.

Only (0, 716, 230, 153) is ever shown, under a gradient that hides its top; the objects sit low in
that rectangle and the rest of the picture is plain paper.
"""

import math

import numpy as np

from artkit import (Picture, Shifted, bevel, blur, cable, circle, colour, cover, fbm, mix, paper, shadow, spline,
                    triangle)

WIDTH, HEIGHT = 1672, 941


def coil(p):
    # Loops laid one on another, the outermost last so it lies on top; the free end runs off to the
    # left, so nothing is cut by the sidebar's right edge.
    for i in range(4):
        cx, cy = 55 + 10 * i, 850 - 6 * i
        rx, ry = 100 - 8 * i, 48 - 4 * i
        pts = [(cx + rx * math.cos(t), cy + ry * math.sin(t)) for t in np.linspace(0, 2 * math.pi, 72)]
        cable(p, pts, 7.5, colour("221D19"), shadow_offset=(4, 7))
    cable(p, spline([(70, 804), (30, 790), (-30, 786)], 10), 7.5, colour("221D19"), shadow_offset=(4, 7))


def pick(p, cx, cy, size, tilt, seed):
    ct, st = math.cos(tilt), math.sin(tilt)

    def shape(s):
        u = (s.x - cx) * ct + (s.y - cy) * st
        v = -(s.x - cx) * st + (s.y - cy) * ct
        local = Shifted(s, 0, 0)
        local.x, local.y = u, v
        # A rounded triangle, broad shoulders up and the tip down.
        rounding = size * 0.32
        return triangle(local, (-size * 0.78, -size * 0.62), (size * 0.78, -size * 0.62), (0, size * 0.78)) - rounding

    shadow(p, (cx - size * 1.4, cy - size * 1.4, cx + size * 1.4, cy + size * 1.4), shape, (5, 7), 6, 0.4)
    a = p.area(cx - size * 1.5, cy - size * 1.5, cx + size * 1.5, cy + size * 1.5)
    d = shape(a)
    blotches = np.clip(fbm(a.shape, 14, seed, 3) * 2.2 + 0.5, 0, 1)[..., None]
    tortoise = mix(colour("A0552A"), colour("3A1A0E"), blotches)
    a.paint(cover(d), tortoise)
    a.light(0.12 - 0.2 * (a.y - (cy - size)) / (2 * size), cover(d))
    bevel(a, d, 4, 0.5)
    gloss = circle(a, cx - size * 0.3, cy - size * 0.45, size * 0.25)
    a.light(0.35, blur(cover(gloss), 5) * cover(d))


def string_curl(p, cx, cy):
    """A coiled offcut of wound string: thin bright rings slightly out of register."""
    a = p.area(cx - 50, cy - 40, cx + 50, cy + 40)
    for i in range(3):
        ring = np.abs(circle(a, cx + 5 * i, cy - 2 * i, 28 - 1.5 * i)) - 1.4
        shade = circle(a, cx + 5 * i + 2, cy - 2 * i + 3, 28 - 1.5 * i)
        a.light(-0.25, blur(cover(np.abs(shade) - 1.4), 2))
        a.paint(cover(ring), colour("C9C3BA"))
        ang = np.arctan2(a.y - cy, a.x - cx)
        a.light(0.35 * np.cos(ang + 2.3), cover(ring))


def draw():
    seed = 800
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    string_curl(p, 150, 758)
    coil(p)
    pick(p, 186, 836, 22, 0.5, seed)
    pick(p, 36, 752, 19, -0.4, seed + 1)
    return p
