"""CAB page: a 2x12 cabinet with its grille off and two microphones in front of the speakers.

The page lays cards over x < 335 and x > 1358 (image), so the cabinet and microphones stay in the
middle and the sides are plain wall.
"""

import math

import numpy as np

from artkit import (COPPER, Picture, bevel, blur, cable, circle, colour, corner_guards, cover, facing, fbm, mix,
                    paper, rounded_box, screw, segment, shadow, smoothstep, strap_handle, tolex)

WIDTH, HEIGHT = 1672, 941
CAB = (430, 156, 1242, 566)
SPEAKERS = [(642, 361), (1030, 361)]
SPEAKER_R = 146
HARDWARE = colour("B8AFA3")


def backdrop(p, seed):
    a = p.whole()
    a.rgb[:] = paper(a, seed)
    floor = p.area(0, 572, WIDTH, HEIGHT)
    floor.rgb[:] = mix(floor.rgb, floor.rgb * 0.93, smoothstep(572, 660, floor.y)[..., None])
    a.light(-0.08, smoothstep(6, 0, np.abs(a.y - 572.5)) * 0.5)


def cabinet(p, seed):
    x0, y0, x1, y1 = CAB
    for fx in (x0 + 70, x1 - 70):
        shadow(p, (fx - 36, y1 - 6, fx + 36, y1 + 14), lambda s: rounded_box(s, fx - 36, y1 - 8, fx + 36, y1 + 12, 7),
               (5, 6), 6, 0.5)
        f = p.area(fx - 40, y1 - 10, fx + 40, y1 + 16)
        d = rounded_box(f, fx - 36, y1 - 8, fx + 36, y1 + 12, 7)
        f.paint(cover(d), colour("1A1512"))
        f.light(0.12 - 0.3 * (f.y - y1) / 20, cover(d))
    strap_handle(p, 726, 946, 142, colour("2A221D"), HARDWARE)
    shadow(p, CAB, lambda s: rounded_box(s, x0, y0, x1, y1, 26), (16, 22), 26, 0.45)
    a = p.area(x0, y0, x1, y1)
    d = rounded_box(a, x0, y0, x1, y1, 26)
    a.paint(cover(d), tolex(a, colour("2A2522"), seed))
    u = (a.x - x0) / (x1 - x0)
    v = (a.y - y0) / (y1 - y0)
    a.light(0.10 - 0.18 * (0.5 * u + 0.6 * v), cover(d))
    bevel(a, d, 16, 0.45)
    # Copper piping and the black baffle board.
    bx0, by0, bx1, by1 = x0 + 30, y0 + 30, x1 - 30, y1 - 30
    pipe = rounded_box(a, bx0 - 5, by0 - 5, bx1 + 5, by1 + 5, 14)
    a.paint(cover(pipe), COPPER * 1.25)
    bevel(a, pipe, 4, 0.5)
    board = rounded_box(a, bx0, by0, bx1, by1, 10)
    a.paint(cover(board), tolex(a, colour("181513"), seed + 5, relief=0.04))
    a.light(0.06 - 0.12 * (0.5 * u + 0.6 * v), cover(board))
    bevel(a, board, 5, 0.35, raised=False)
    corner_guards(p, CAB, 26, HARDWARE)
    for (cx, cy) in SPEAKERS:
        speaker(p, cx, cy, SPEAKER_R, seed)


def speaker(p, cx, cy, r, seed):
    a = p.area(cx - r - 24, cy - r - 24, cx + r + 24, cy + r + 24)
    dx, dy = a.x - cx, a.y - cy
    rho = np.hypot(dx, dy)
    theta = np.arctan2(dy, dx)
    ux, uy = dx / r, dy / r
    lit = ux * -0.6 + uy * -0.8
    # Baffle cut-out with the basket's stamped frame and its mounting screws.
    frame = rho - (r + 12)
    a.light(-0.45, blur(cover(frame - 4), 5) * (1 - cover(frame)))
    a.paint(cover(frame), colour("3A3531"))
    a.light(0.18 * np.cos(2 * (theta + 0.8)) - 0.05, cover(frame))
    # Surround: a rolled edge, lit on its upper-left flank.
    surround = rho - r * 0.94
    a.paint(cover(surround), colour("221D1A"))
    roll = np.clip((rho - r * 0.80) / (r * 0.14), 0, 1)
    a.light((0.22 * lit * np.cos(roll * math.pi)) * smoothstep(r * 0.78, r * 0.82, rho), cover(surround))
    # Paper cone: concentric ribs and a conical sheen.
    cone = rho - r * 0.80
    paper_tone = colour("2E2824") * (1 + fbm(a.shape, 12, seed + 7, 2)[..., None] * 0.10)
    a.paint(cover(cone), paper_tone)
    depth = np.clip(rho / (r * 0.80), 0, 1)
    ribs = 0.05 * np.cos(rho * 0.55) * smoothstep(r * 0.3, r * 0.4, rho)
    a.light(ribs + 0.20 * -lit * depth * 0.8 + 0.12 * np.cos(theta + 2.3) * (1 - depth) + 0.05, cover(cone))
    # Dust cap: copper-tinted dome.
    cap = rho - r * 0.24
    a.light(-0.35, blur(cover(cap - 4), 4) * (1 - cover(cap)))
    a.paint(cover(cap), mix(COPPER, colour("3A2A20"), 0.5))
    cux, cuy = dx / (r * 0.24), dy / (r * 0.24)
    a.light(0.35 * facing_dome(cux, cuy), cover(cap))
    spec = circle(a, cx - r * 0.10, cy - r * 0.12, r * 0.07)
    a.light(0.5, blur(cover(spec), 4))
    for k in range(8):
        ang = (k + 0.5) * math.pi / 4
        screw(p, cx + (r + 4) * math.cos(ang), cy + (r + 4) * math.sin(ang), 5, ang, metal=HARDWARE * 0.9)


def facing_dome(ux, uy):
    z = np.sqrt(np.clip(1 - ux * ux - uy * uy, 0, 1))
    return ux * -0.5 + uy * -0.6 + z * 0.4 - 0.25


def microphone(p, head, tail, radius, body, grille_tone, head_length):
    """A side-address-free stick microphone lying from `tail` to its grille `head`."""
    hx, hy = head
    tx, ty = tail
    length = math.hypot(hx - tx, hy - ty)
    ux, uy = (hx - tx) / length, (hy - ty) / length
    box = (min(hx, tx) - radius * 1.6, min(hy, ty) - radius * 1.6, max(hx, tx) + radius * 1.6,
           max(hy, ty) + radius * 1.6)
    # Shadow thrown on the speaker and baffle behind it.
    shadow(p, box, lambda s: segment(s, tx, ty, hx, hy, radius), (22, 30), 14, 0.45)
    a = p.area(*box)
    along = (a.x - tx) * ux + (a.y - ty) * uy
    across = (a.x - tx) * -uy + (a.y - ty) * ux
    # Across-axis light: which side of the tube faces the upper left.
    side = math.copysign(1.0, facing(-uy, ux))
    shade = -0.35 * np.abs(across / radius) ** 2 + 0.30 * (across / radius) * side
    neck = head_length
    body_d = segment(a, tx, ty, hx - ux * neck, hy - uy * neck, radius * 0.82)
    a.paint(cover(body_d), body)
    a.light(shade + 0.05, cover(body_d))
    # Copper collar between body and grille.
    collar = np.maximum(np.abs(along - (length - neck)) - 6, np.abs(across) - radius * 0.92)
    a.paint(cover(collar), COPPER * 1.25)
    a.light(shade + 0.1, cover(collar))
    # Mesh grille head.
    head_d = np.maximum(segment(a, tx + ux * (length - neck + 6), ty + uy * (length - neck + 6), hx, hy, radius),
                        -(along - (length - neck + 6)))
    mesh = 0.5 + 0.5 * np.cos(along * 1.6) * np.cos(across * 1.6)
    a.paint(cover(head_d), grille_tone)
    a.light(shade + 0.12 * (mesh - 0.5) + 0.08, cover(head_d))
    # XLR end cap.
    end = np.maximum(np.abs(along - 5) - 5, np.abs(across) - radius * 0.8)
    a.paint(cover(end), colour("8F8A83"))
    a.light(shade, cover(end))


def draw():
    seed = 300
    p = Picture(WIDTH, HEIGHT, colour("F3EDE3"))
    backdrop(p, seed)
    cabinet(p, seed)
    # Microphone 1: a dynamic stick mic aimed at the left cone's edge, on a boom from the lower left.
    cable(p, [(560, 560), (540, 600), (510, 640), (470, 700)], 7, colour("1B1815"))
    microphone(p, (688, 388), (545, 560), 24, colour("3A3835"), colour("5E5B57"), 66)
    # Microphone 2: a larger condenser aimed at the right cap, from the lower right.
    cable(p, [(1125, 566), (1150, 610), (1190, 650), (1240, 700)], 7, colour("1B1815"))
    microphone(p, (1000, 372), (1118, 560), 32, colour("D6CCBB"), colour("9A948B"), 90)
    return p
