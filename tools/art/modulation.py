"""MOD page (and the dimmed Settings backdrop): a rotary-speaker disc in a copper bezel.

The picture is drawn squeezed onto the canvas (x by 0.846, y by 0.881), so the disc is drawn as an
ellipse here to come out round there; the page rings it with dots at radius 265 x 254 around
(946, 438). Captions sit at x < 400, x > 1510 and y 41..122, which stay plain paper.
"""

import math

import numpy as np

from artkit import (COPPER, Picture, bevel, blur, colour, cover, fbm, paper, screw, smoothstep)

WIDTH, HEIGHT = 1891, 831
CX, CY = 946, 438
SQUASH = 265.0 / 254.0  # image y units per canvas-round unit
R = 246.0               # bezel radius in round units (the dotted ring lies just outside)
ROTOR_ANGLE = math.radians(-35)


class Round:
    """Polar coordinates about the disc centre in which the disc is a circle."""

    def __init__(self, a):
        self.u = a.x - CX
        self.v = (a.y - CY) * SQUASH
        self.rho = np.hypot(self.u, self.v)
        self.theta = np.arctan2(self.v, self.u)


def backdrop(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed, vignette=0.04)
    q = Round(a)
    # A soft lighter halo behind the disc, and faint waves carrying its motion sideways.
    a.light(0.05 * smoothstep(560, 260, q.rho))
    for side in (-1, 1):
        start, end = (410, 690) if side < 0 else (1202, 1498)
        t = np.clip((a.x - start) / (end - start), 0, 1)
        fade = np.sin(np.pi * t) * ((a.x > start) & (a.x < end))
        for k, amp in enumerate((18, 30, 42)):
            wave = CY + amp * np.sin((a.x - CX) / (38 + 9 * k) + k)
            d = np.abs(a.y - wave) - 1.1
            a.paint(cover(d) * fade, COPPER, 0.28 - 0.06 * k)


def disc(p, seed):
    shadow_area = p.area(CX - R - 80, CY - R - 80, CX + R + 100, CY + R + 100)
    q = Round(shadow_area)
    drop = np.hypot(q.u - 14, q.v - 22) - R
    shadow_area.light(-0.4 * blur(cover(drop), 26))

    a = p.area(CX - R - 4, CY - R / SQUASH - 4, CX + R + 4, CY + R / SQUASH + 4)
    q = Round(a)
    d = q.rho - R
    # Turned copper bezel.
    a.paint(cover(d), COPPER * 1.2)
    turned = 0.22 * np.cos(2 * (q.theta + 0.8)) + 0.03 * np.cos(q.rho * 1.1)
    a.light(turned, cover(d))
    bevel(a, d, 8, 0.5)
    # Dark cavity with grooved, turned metal.
    inner = q.rho - (R - 30)
    a.light(-0.5, blur(cover(inner - 6), 6) * (1 - cover(inner)))
    noise = fbm(a.shape, 30, seed, 2)[..., None] * 0.08
    a.paint(cover(inner), np.clip(colour("2B2521") * (1 + noise), 0, 1))
    grooves = 0.035 * np.cos(q.rho * 1.05) * smoothstep(60, 80, q.rho)
    sheen = 0.14 * np.cos(2 * (q.theta + 0.8)) * (q.rho / R)
    a.light(grooves + sheen, cover(inner))
    bevel(a, inner, 10, 0.4, raised=False)
    rotor(a, q)
    # Copper hub with a domed cap.
    hub = q.rho - 42
    a.light(-0.45, blur(cover(hub - 6), 5) * (1 - cover(hub)))
    a.paint(cover(hub), COPPER * 1.25)
    dome = 0.4 * (-(q.u * 0.6 + q.v * 0.8) / 42) - 0.25 * (q.rho / 42) ** 2
    a.light(dome + 0.06 * np.cos(q.rho * 1.5), cover(hub))
    bevel(a, hub, 4, 0.4)
    # Smoked glass: one broad reflection across the upper left.
    glare = smoothstep(0.55, 0.95, (-(q.u * 0.6) - q.v * 0.8) / R + 0.35) * smoothstep(R - 30, R - 60, q.rho)
    a.light(0.10 * glare)
    for k in range(4):
        ang = math.radians(45 + 90 * k)
        screw(p, CX + (R - 15) * math.cos(ang), CY + (R - 15) * math.sin(ang) / SQUASH, 6, ang)


def rotor(a, q):
    """Two flared horns on a spinning rotor, blurred along their turn."""
    coverage = np.zeros(a.shape, np.float32)
    light = np.zeros(a.shape, np.float32)
    samples = 18
    for i in range(samples):
        lag = math.radians(55) * i / samples
        weight = (1 - i / samples) ** 1.5
        for horn in (0, math.pi):
            ang = ROTOR_ANGLE - lag + horn
            along = q.u * math.cos(ang) + q.v * math.sin(ang)
            across = -q.u * math.sin(ang) + q.v * math.cos(ang)
            half_width = 12 + 50 * np.clip((along - 40) / 150, 0, 1) ** 2
            d = np.maximum(np.abs(across) - half_width, np.maximum(40 - along, along - 196))
            c = cover(d, 1.5) * weight
            coverage = np.maximum(coverage, c)
            if i == 0:
                light += c * (0.25 * (across / half_width) * -1 + 0.1)
    a.paint(coverage, colour("6A3A22"), 0.9)
    a.light(light * 0.8)
    # The horns' mouths catch the light.
    for horn in (0, math.pi):
        ang = ROTOR_ANGLE + horn
        along = q.u * math.cos(ang) + q.v * math.sin(ang)
        across = -q.u * math.sin(ang) + q.v * math.cos(ang)
        mouth = np.maximum(np.abs(along - 194) - 2, np.abs(across) - 58)
        a.paint(cover(mouth, 1.5), COPPER * 1.4, 0.55)


def draw():
    seed = 600
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    backdrop(p, seed)
    disc(p, seed)
    return p
