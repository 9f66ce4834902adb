"""Drawing kit for the editor artwork.

Shapes are signed distance fields (negative inside) evaluated on pixel centres, so every edge is
anti-aliased. Light comes from the upper left. Textures are value noise from fixed seeds, so a
picture is the same on every run.
"""

import math

import numpy as np
from PIL import Image

# Direction towards the light in image axes (y grows downwards): upper left.
LIGHT = np.array([-0.6, -0.8], np.float32)
WARM_WHITE = None  # set below, after colour()


def colour(hex_text):
    """'8F431F' -> float RGB in 0..1."""
    return np.array([int(hex_text[i:i + 2], 16) / 255.0 for i in (0, 2, 4)], np.float32)


WARM_WHITE = colour("FFF9EE")
SHADOW = colour("1E140D")

PAPER = colour("F3EDE3")
COPPER = colour("8F431F")
INK = colour("211B16")


def mix(a, b, t):
    return a + (b - a) * t


def smoothstep(e0, e1, x):
    t = np.clip((x - e0) / (e1 - e0), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


# ---------------------------------------------------------------------------------------------
# Picture and drawing areas


class Picture:
    """A float RGB image (optionally with alpha) that shapes are painted into."""

    def __init__(self, width, height, fill, with_alpha=False):
        self.width, self.height = width, height
        self.rgb = np.empty((height, width, 3), np.float32)
        self.rgb[:] = fill
        self.alpha = np.zeros((height, width), np.float32) if with_alpha else None

    def area(self, x0, y0, x1, y1):
        return Area(self, x0, y0, x1, y1)

    def whole(self):
        return Area(self, 0, 0, self.width, self.height)

    def to_image(self):
        rgb = np.clip(self.rgb * 255.0 + 0.5, 0, 255).astype(np.uint8)
        if self.alpha is None:
            return Image.fromarray(rgb, "RGB")
        a = np.clip(self.alpha * 255.0 + 0.5, 0, 255).astype(np.uint8)
        return Image.fromarray(np.dstack([rgb, a]), "RGBA")


class Area:
    """A clipped rectangle of a picture with its pixel-centre coordinates (x a row, y a column)."""

    def __init__(self, picture, x0, y0, x1, y1):
        self.picture = picture
        self.x0 = max(0, int(math.floor(x0)))
        self.y0 = max(0, int(math.floor(y0)))
        self.x1 = min(picture.width, int(math.ceil(x1)))
        self.y1 = min(picture.height, int(math.ceil(y1)))
        self.empty = self.x1 <= self.x0 or self.y1 <= self.y0
        self.x = (np.arange(self.x0, max(self.x0, self.x1), dtype=np.float32) + 0.5)[None, :]
        self.y = (np.arange(self.y0, max(self.y0, self.y1), dtype=np.float32) + 0.5)[:, None]
        self.slice = (slice(self.y0, self.y1), slice(self.x0, self.x1))

    @property
    def shape(self):
        return (self.y1 - self.y0, self.x1 - self.x0)

    @property
    def rgb(self):
        return self.picture.rgb[self.slice]

    def paint(self, coverage, fill, opacity=1.0):
        """Lays `fill` (a colour or an RGB array of the area's shape) over the area by coverage."""
        if self.empty:
            return
        t = (np.broadcast_to(coverage, self.shape) * opacity)[..., None]
        target = self.picture.rgb[self.slice]
        target += (np.asarray(fill, np.float32) - target) * t
        if self.picture.alpha is not None:
            a = self.picture.alpha[self.slice]
            a += (1.0 - a) * t[..., 0]

    def light(self, amount, coverage=1.0):
        """Positive amounts lighten towards warm white, negative ones darken towards shadow."""
        if self.empty:
            return
        amount = np.broadcast_to(amount * coverage, self.shape)
        target = self.picture.rgb[self.slice]
        up = np.clip(amount, 0, 1)[..., None]
        down = np.clip(-amount, 0, 1)[..., None]
        target += (WARM_WHITE - target) * up
        target += (SHADOW - target) * down


# ---------------------------------------------------------------------------------------------
# Distance fields


def circle(a, cx, cy, r):
    return np.hypot(a.x - cx, a.y - cy) - r


def ellipse(a, cx, cy, rx, ry):
    k = np.hypot((a.x - cx) / rx, (a.y - cy) / ry)
    return (k - 1.0) * min(rx, ry)


def rounded_box(a, x0, y0, x1, y1, r):
    cx, cy = (x0 + x1) / 2, (y0 + y1) / 2
    hx, hy = (x1 - x0) / 2 - r, (y1 - y0) / 2 - r
    qx = np.abs(a.x - cx) - hx
    qy = np.abs(a.y - cy) - hy
    outside = np.hypot(np.maximum(qx, 0), np.maximum(qy, 0))
    inside = np.minimum(np.maximum(qx, qy), 0)
    return outside + inside - r


def segment(a, x0, y0, x1, y1, r):
    px, py = a.x - x0, a.y - y0
    dx, dy = x1 - x0, y1 - y0
    t = np.clip((px * dx + py * dy) / max(dx * dx + dy * dy, 1e-6), 0, 1)
    return np.hypot(px - t * dx, py - t * dy) - r


def triangle(a, p0, p1, p2):
    """Exact distance to a triangle (corners in any winding)."""
    px, py = a.x, a.y
    corners = [p0, p1, p2]
    winding = np.sign((p1[0] - p0[0]) * (p0[1] - p2[1]) - (p1[1] - p0[1]) * (p0[0] - p2[0]))
    nearest, inside = None, None
    for i in range(3):
        (ax, ay), (bx, by) = corners[i], corners[(i + 1) % 3]
        ex, ey = bx - ax, by - ay
        vx, vy = px - ax, py - ay
        t = np.clip((vx * ex + vy * ey) / (ex * ex + ey * ey), 0, 1)
        qx, qy = vx - ex * t, vy - ey * t
        dist2 = qx * qx + qy * qy
        side = winding * (vx * ey - vy * ex)
        nearest = dist2 if nearest is None else np.minimum(nearest, dist2)
        inside = side if inside is None else np.minimum(inside, side)
    return -np.sqrt(nearest) * np.sign(inside)


def cover(d, soft=1.0):
    """Coverage of a distance field with a one-pixel (or `soft`) anti-aliased edge."""
    return np.clip(0.5 - d / soft, 0.0, 1.0)


def edge_normal(d):
    """Outward unit normal of a distance field (its gradient)."""
    gy, gx = np.gradient(d)
    n = np.hypot(gx, gy) + 1e-6
    return gx / n, gy / n


def facing(nx, ny):
    """How much a surface tilted along (nx, ny) faces the light, -1..1."""
    return nx * LIGHT[0] + ny * LIGHT[1]


def bevel(a, d, width, strength, raised=True):
    """Lights the rim of a shape as a rounded edge: lit upper left, shaded lower right."""
    nx, ny = edge_normal(d)
    rim = np.clip(1.0 + d / width, 0.0, 1.0) ** 2 * cover(d)
    sign = 1.0 if raised else -1.0
    a.light(sign * strength * facing(nx, ny) * rim)


# ---------------------------------------------------------------------------------------------
# Blur and shadows


def box_blur(values, radius, axis):
    if radius < 1:
        return values
    r = int(radius)
    pad = [(0, 0)] * values.ndim
    pad[axis] = (r + 1, r)
    padded = np.pad(values, pad, mode="edge")
    c = np.cumsum(padded, axis=axis, dtype=np.float64)
    n = values.shape[axis]
    upper = np.take(c, np.arange(2 * r + 1, 2 * r + 1 + n), axis=axis)
    lower = np.take(c, np.arange(0, n), axis=axis)
    return ((upper - lower) / (2 * r + 1)).astype(np.float32)


def blur(values, radius):
    """Three box passes each way: close to a Gaussian of about `radius` pixels."""
    r = max(1, int(round(radius / 1.7)))
    for _ in range(3):
        values = box_blur(values, r, 0)
        values = box_blur(values, r, 1)
    return values


def shadow(picture, bounds, shape_fn, offset=(10, 14), radius=16, opacity=0.35):
    """A soft shadow of a shape, cast down and to the right. shape_fn(area) -> distance field."""
    x0, y0, x1, y1 = bounds
    margin = radius * 2 + max(abs(offset[0]), abs(offset[1]))
    a = picture.area(x0 - margin, y0 - margin, x1 + margin, y1 + margin)
    if a.empty:
        return
    shifted = Shifted(a, -offset[0], -offset[1])
    mask = blur(cover(shape_fn(shifted)), radius)
    a.light(-opacity * mask)


class Shifted:
    """An area whose coordinates are moved, for evaluating a shape at an offset."""

    def __init__(self, area, dx, dy):
        self.x = area.x + dx
        self.y = area.y + dy
        self.shape = area.shape


# ---------------------------------------------------------------------------------------------
# Noise and materials


def value_noise(shape, cell, seed, stretch=(1.0, 1.0)):
    """Smooth noise in -0.5..0.5 with features of about `cell` pixels (stretch x, y)."""
    h, w = shape
    cw = max(1.0, cell * stretch[0])
    ch = max(1.0, cell * stretch[1])
    gw, gh = int(w / cw) + 4, int(h / ch) + 4
    grid = np.random.default_rng(seed).random((gh, gw)).astype(np.float32)
    big = Image.fromarray(grid, "F").resize((int(gw * cw), int(gh * ch)), Image.BICUBIC)
    return np.asarray(big, np.float32)[int(ch):int(ch) + h, int(cw):int(cw) + w] - 0.5


def fbm(shape, cell, seed, octaves=3, stretch=(1.0, 1.0)):
    total = np.zeros(shape, np.float32)
    amp, norm = 1.0, 0.0
    for o in range(octaves):
        total += amp * value_noise(shape, cell / (2 ** o), seed * 31 + o, stretch)
        norm += amp
        amp *= 0.5
    return total / norm


def grain(shape, seed, amount):
    """Fine per-pixel grain; kept faint because it costs file size."""
    rng = np.random.default_rng(seed)
    return (rng.random(shape, dtype=np.float32) - 0.5) * amount


def gradient_fill(a, top, bottom, x_tilt=0.0):
    """Vertical gradient with a little horizontal falloff (darker to the right)."""
    t = (a.y - a.y0) / max(1, a.y1 - a.y0)
    base = mix(top, bottom, t[..., None])
    s = (a.x - a.x0) / max(1, a.x1 - a.x0)
    return base * (1.0 - x_tilt * s[..., None])


def paper(a, seed, base=PAPER, vignette=0.05):
    """Warm paper wall: soft low-frequency mottling, lighter towards the upper left."""
    h, w = a.shape
    mottle = fbm((h, w), 260, seed, 3) * 0.035
    fibre = value_noise((h, w), 2.5, seed + 7, stretch=(6, 1)) * 0.012
    u = (a.x - a.x0) / max(1, w)
    v = (a.y - a.y0) / max(1, h)
    falloff = vignette * (0.6 * u + 0.8 * v - 0.4)
    shade = (mottle + fibre - falloff)[..., None]
    return np.clip(base * (1.0 + shade), 0, 1)


def brushed(a, base, seed, streak=0.05, sheen=0.10, horizontal=True):
    """Brushed metal: long fine streaks and a broad sheen band."""
    h, w = a.shape
    stretch = (60, 0.7) if horizontal else (0.7, 60)
    lines = value_noise((h, w), 2.0, seed, stretch) * streak
    broad = fbm((h, w), 180, seed + 3, 2) * 0.04
    u = (a.x - a.x0) / max(1, w)
    v = (a.y - a.y0) / max(1, h)
    band = sheen * (np.exp(-((u * 0.7 + v * 0.5 - 0.35) / 0.22) ** 2) - 0.3)
    return np.clip(base * (1.0 + (lines + broad + band)[..., None]), 0, 1)


def wood(a, light_tone, dark_tone, seed, ring_period=26.0, vertical=False):
    """Wood with flowing grain, boards running horizontally unless `vertical`."""
    h, w = a.shape
    along = (a.x - a.x0) if not vertical else (a.y - a.y0)
    across = (a.y - a.y0) if not vertical else (a.x - a.x0)
    stretch = (8, 1) if not vertical else (1, 8)
    warp = fbm((h, w), 90, seed, 3, stretch) * 55 + 6 * np.sin(along / 170.0 + seed)
    phase = (across + warp) / ring_period
    rings = (0.5 + 0.5 * np.sin(phase * 2 * np.pi)) ** 3
    pores = value_noise((h, w), 1.6, seed + 5, (40, 1) if not vertical else (1, 40)) * 0.5 + 0.5
    figure = fbm((h, w), 140, seed + 9, 2) * 0.6 + 0.5
    t = np.clip(0.45 * rings + 0.25 * pores + 0.3 * figure, 0, 1)[..., None]
    return mix(light_tone, dark_tone, t)


def tolex(a, base, seed, relief=0.07):
    """Pebbled vinyl covering."""
    h, w = a.shape
    pebbles = value_noise((h, w), 3.0, seed) + 0.5 * value_noise((h, w), 1.5, seed + 1)
    broad = fbm((h, w), 220, seed + 2, 2) * 0.05
    return np.clip(base * (1.0 + (pebbles * relief + broad)[..., None]), 0, 1)


def weave(a, light_tone, dark_tone, period=6.0):
    """Grille cloth: over-under threads with a faint diagonal twill."""
    cx = (a.x / period) % 2.0
    cy = (a.y / period) % 2.0
    thread_h = 0.5 - 0.5 * np.cos(2 * np.pi * a.y / period)
    thread_v = 0.5 - 0.5 * np.cos(2 * np.pi * a.x / period)
    over = ((cx < 1.0) ^ (cy < 1.0))
    t = np.where(over, thread_h, thread_v)
    twill = 0.5 + 0.5 * np.sin(2 * np.pi * (a.x + a.y) / (period * 4))
    t = np.clip(0.7 * t + 0.3 * twill, 0, 1)[..., None]
    return mix(light_tone, dark_tone, t)


# ---------------------------------------------------------------------------------------------
# Hardware shared by several pictures


def screw(p, cx, cy, r, angle=0.6, metal=colour("B9B0A4")):
    a = p.area(cx - r - 3, cy - r - 3, cx + r + 4, cy + r + 4)
    d = circle(a, cx, cy, r)
    # Dome: brightest towards the light, darker rim.
    ux, uy = (a.x - cx) / r, (a.y - cy) / r
    dome = 0.35 * facing(ux, uy) - 0.25 * (ux * ux + uy * uy)
    a.paint(cover(d), metal)
    a.light(dome, cover(d))
    ca, sa = math.cos(angle), math.sin(angle)
    slot = segment(a, cx - ca * r * 0.75, cy - sa * r * 0.75, cx + ca * r * 0.75, cy + sa * r * 0.75, r * 0.13)
    a.light(-0.75, cover(slot) * cover(d))
    a.light(-0.35, cover(np.abs(d + 0.6) - 0.7))


def knob(p, cx, cy, r, body, cap, pointer=colour("F4EBDC"), angle_deg=-30.0, skirt=True, shadow_length=1.0):
    """A skirted amplifier knob seen from above: knurled body, metal cap with a turned sheen."""
    reach = shadow_length
    shadow(p, (cx - r, cy - r, cx + r, cy + r), lambda s: circle(s, cx, cy, r), (r * 0.14 * reach, r * 0.2 * reach),
           r * 0.28 * reach, 0.42)
    a = p.area(cx - r - 2, cy - r - 2, cx + r + 3, cy + r + 3)
    dx, dy = a.x - cx, a.y - cy
    rho = np.hypot(dx, dy)
    theta = np.arctan2(dy, dx)
    outer = rho - r
    # Knurled skirt: fine ridges around the rim, lit from the upper left.
    ridges = 0.5 + 0.5 * np.cos(theta * 36)
    a.paint(cover(outer), body)
    ux, uy = dx / r, dy / r
    a.light(0.28 * facing(ux, uy) * np.clip(rho / r, 0, 1) ** 2, cover(outer))
    a.light(-0.10 * ridges * smoothstep(0.72 * r, 0.95 * r, rho), cover(outer))
    a.light(-0.3, cover(np.abs(outer + 0.8) - 0.9))
    # Raised cap.
    rc = r * (0.66 if skirt else 0.9)
    d_cap = rho - rc
    a.light(-0.35, blur(cover(d_cap - 3), 3) * (1 - cover(d_cap)))
    a.paint(cover(d_cap), cap)
    turned = 0.16 * np.cos(2 * (theta + 0.9)) + 0.04 * np.cos(6 * theta)
    radial = 0.12 * facing(dx / rc, dy / rc) * (rho / rc)
    a.light(turned + radial + 0.04 * np.cos(rho * 1.7), cover(d_cap))
    bevel(a, d_cap, 3.5, 0.35)
    # Pointer line from near the centre to the rim.
    ang = math.radians(angle_deg - 90)
    ca, sa = math.cos(ang), math.sin(ang)
    d_ptr = segment(a, cx + ca * rc * 0.25, cy + sa * rc * 0.25, cx + ca * rc * 0.88, cy + sa * rc * 0.88,
                    max(1.2, r * 0.045))
    a.paint(cover(d_ptr), pointer, 0.95)


def jewel(p, cx, cy, r, glass=colour("C2361C")):
    """A pilot lamp: chrome bezel and a faceted glass dome."""
    shadow(p, (cx - r * 1.5, cy - r * 1.5, cx + r * 1.5, cy + r * 1.5),
           lambda s: circle(s, cx, cy, r * 1.45), (4, 6), 7, 0.4)
    a = p.area(cx - r * 1.5 - 2, cy - r * 1.5 - 2, cx + r * 1.5 + 3, cy + r * 1.5 + 3)
    dx, dy = a.x - cx, a.y - cy
    rho = np.hypot(dx, dy)
    theta = np.arctan2(dy, dx)
    bez = rho - r * 1.45
    a.paint(cover(bez), colour("C9C2B8"))
    a.light(0.35 * np.cos(2 * (theta + 0.8)) + 0.1 * np.cos(12 * theta), cover(bez))
    bevel(a, bez, 4, 0.4)
    d = rho - r
    a.paint(cover(d), glass)
    facets = 0.12 * np.cos(8 * theta) * (rho / r)
    inner_glow = 0.45 * (1 - (rho / r) ** 2)
    a.light(facets + inner_glow * 0.6 + 0.25 * facing(dx / r, dy / r) * -1, cover(d))
    spec = circle(a, cx - r * 0.35, cy - r * 0.38, r * 0.22)
    a.light(0.85, blur(cover(spec), 1.5))


def toggle(p, cx, cy, r, up=True):
    """A bat-handle toggle switch with its hex nut."""
    shadow(p, (cx - r, cy - r * 3, cx + r, cy + r), lambda s: circle(s, cx, cy, r), (4, 6), 6, 0.4)
    a = p.area(cx - r - 2, cy - r * 3.4, cx + r + 3, cy + r * 3.4)
    dx, dy = a.x - cx, a.y - cy
    theta = np.arctan2(dy, dx)
    hexagon = np.maximum(np.abs(dx) * 0.866 + np.abs(dy) * 0.5, np.abs(dy)) - r
    a.paint(cover(hexagon), colour("B7AFA4"))
    a.light(0.3 * np.cos(2 * (theta + 0.8)), cover(hexagon))
    bevel(a, hexagon, 3, 0.35)
    ring = circle(a, cx, cy, r * 0.55)
    a.paint(cover(ring), colour("8E877E"))
    tip_y = cy - r * 2.6 if up else cy + r * 2.6
    lever = segment(a, cx, cy, cx + r * 0.25, tip_y, r * 0.24)
    shadow(p, (cx - r, min(cy, tip_y) - r, cx + r, max(cy, tip_y) + r),
           lambda s: segment(s, cx, cy, cx + r * 0.25, tip_y, r * 0.24), (5, 6), 4, 0.35)
    a.paint(cover(lever), colour("D8D2C8"))
    across = (a.x - cx) / (r * 0.26)
    a.light((0.35 - 0.55 * np.abs(across + 0.35)) * 1.0, cover(lever))
    tip = circle(a, cx + r * 0.25, tip_y, r * 0.34)
    a.paint(cover(tip), colour("DAD4CA"))
    a.light(0.4 * facing((a.x - cx) / r, (a.y - tip_y) / r) + 0.1, cover(tip))


def plug_barrel(p, x0, y0, x1, y1, radius, tone, shadow_offset):
    """An upright jack plug's metal shell, shaded as a cylinder lit from the left. Returns its area
    and distance field for the details drawn on it."""
    shadow(p, (x0, y0, x1, y1), lambda s: rounded_box(s, x0, y0, x1, y1, radius), shadow_offset,
           max(5, radius * 0.8), 0.45)
    a = p.area(x0 - 6, y0 - 6, x1 + 6, y1 + 6)
    barrel = rounded_box(a, x0, y0, x1, y1, radius)
    a.paint(cover(barrel), tone)
    across = (a.x - (x0 + x1) / 2) / ((x1 - x0) / 2)
    a.light(0.35 * np.cos((across + 0.4) * 1.9) - 0.18 - 0.22 * across, cover(barrel))
    return a, barrel


def jack_socket(p, cx, cy, r, nut=colour("BDB5AA")):
    """A quarter-inch jack socket: knurled nut, washer and the dark hole."""
    a = p.area(cx - r * 1.3 - 3, cy - r * 1.3 - 3, cx + r * 1.3 + 4, cy + r * 1.3 + 4)
    dx, dy = a.x - cx, a.y - cy
    rho = np.hypot(dx, dy)
    theta = np.arctan2(dy, dx)
    washer = rho - r * 1.3
    a.light(-0.3, blur(cover(washer - 2), 3))
    a.paint(cover(washer), nut * 0.85)
    a.light(0.25 * np.cos(2 * (theta + 0.8)), cover(washer))
    hexagon = np.maximum(np.abs(dx) * 0.866 + np.abs(dy) * 0.5, np.abs(dy)) - r
    a.paint(cover(hexagon), nut)
    a.light(0.32 * np.cos(2 * (theta + 0.8)) + 0.05 * np.cos(30 * theta), cover(hexagon))
    bevel(a, hexagon, 3, 0.35)
    hole = rho - r * 0.48
    a.paint(cover(hole), colour("16110D"))
    a.light(0.18 * smoothstep(r * 0.3, r * 0.48, rho) * -facing(dx / r, dy / r), cover(hole))


def strap_handle(p, x0, x1, y, leather, hardware):
    """A stitched leather carrying strap between two metal end caps."""
    top, bottom = y - 18, y + 14
    shadow(p, (x0, top, x1, bottom), lambda s: rounded_box(s, x0, top, x1, bottom, 14), (8, 12), 10, 0.35)
    a = p.area(x0 - 36, top - 12, x1 + 36, bottom + 20)
    strap = rounded_box(a, x0, top, x1, bottom, 14)
    a.paint(cover(strap), leather)
    a.light(0.22 * np.clip(1 - (a.y - top) / (bottom - top), 0, 1) - 0.1, cover(strap))
    stitch = np.abs(np.abs(a.y - (top + bottom) / 2) - 10) - 0.8
    dashes = (np.sin(a.x * 0.6) > 0).astype(np.float32)
    a.light(0.35, cover(stitch) * dashes * cover(strap + 8))
    bevel(a, strap, 6, 0.3)
    for cx in (x0 - 10, x1 + 10):
        cap = rounded_box(a, cx - 24, y - 12, cx + 24, y + 22, 8)
        a.paint(cover(cap), hardware)
        a.light(0.28 * np.cos((a.x - cx) / 14.0) - 0.12, cover(cap))
        bevel(a, cap, 4, 0.45)
        screw(p, cx, y + 6, 5, 0.3, metal=hardware)


def corner_guards(p, box, radius, hardware):
    """Metal corner protectors on a cabinet whose outline is the rounded box `box`."""
    x0, y0, x1, y1 = box
    for cx, cy, sx, sy in ((x0, y0, 1, 1), (x1, y0, -1, 1), (x0, y1, 1, -1), (x1, y1, -1, -1)):
        c = p.area(min(cx, cx + sx * 64) - 4, min(cy, cy + sy * 64) - 4,
                   max(cx, cx + sx * 64) + 4, max(cy, cy + sy * 64) + 4)
        guard = np.maximum(rounded_box(c, min(cx, cx + sx * 60), min(cy, cy + sy * 60),
                                       max(cx, cx + sx * 60), max(cy, cy + sy * 60), 24),
                           -circle(c, cx + sx * 70, cy + sy * 70, 46))
        guard = np.maximum(guard, rounded_box(c, x0, y0, x1, y1, radius))
        c.paint(cover(guard), hardware * 0.82)
        c.light(0.15 * np.cos(2 * (np.arctan2(c.y - cy, c.x - cx) + 0.8)), cover(guard))
        bevel(c, guard, 5, 0.45)
        screw(p, cx + sx * 19, cy + sy * 19, 4.5, 0.9, metal=hardware)


def spline(points, per_span=12):
    """Catmull-Rom curve through the points, as a denser list of points."""
    pts = [points[0]] + list(points) + [points[-1]]
    out = []
    for i in range(1, len(pts) - 2):
        p0, p1, p2, p3 = (np.array(q, np.float64) for q in pts[i - 1:i + 3])
        for t in np.linspace(0, 1, per_span, endpoint=False):
            t2, t3 = t * t, t * t * t
            q = 0.5 * (2 * p1 + (-p0 + p2) * t + (2 * p0 - 5 * p1 + 4 * p2 - p3) * t2
                       + (-p0 + 3 * p1 - 3 * p2 + p3) * t3)
            out.append((float(q[0]), float(q[1])))
    out.append(tuple(points[-1]))
    return out


class _Window:
    def __init__(self, x, y):
        self.x, self.y = x, y


def tube_distance(s, pts, radius, reach=40.0):
    """Distance to a polyline tube, each segment evaluated only near itself (exact within `reach`)."""
    d = np.full(s.shape, 1e9, np.float32)
    xs, ys = s.x[0], s.y[:, 0]
    for (ax, ay), (bx, by) in zip(pts, pts[1:]):
        i0 = np.searchsorted(xs, min(ax, bx) - radius - reach)
        i1 = np.searchsorted(xs, max(ax, bx) + radius + reach)
        j0 = np.searchsorted(ys, min(ay, by) - radius - reach)
        j1 = np.searchsorted(ys, max(ay, by) + radius + reach)
        if i1 <= i0 or j1 <= j0:
            continue
        w = _Window(s.x[:, i0:i1], s.y[j0:j1, :])
        d[j0:j1, i0:i1] = np.minimum(d[j0:j1, i0:i1], segment(w, ax, ay, bx, by, radius))
    return d


def cable(p, pts, radius, tone, shadow_offset=(6, 10)):
    """A round cable along a polyline, with a soft shadow and a highlight along its lit flank."""
    xs, ys = [q[0] for q in pts], [q[1] for q in pts]
    box = (min(xs) - radius, min(ys) - radius, max(xs) + radius, max(ys) + radius)
    shadow(p, box, lambda s: tube_distance(s, pts, radius), shadow_offset, radius + 2, 0.35)
    a = p.area(box[0] - 3, box[1] - 3, box[2] + 3, box[3] + 3)
    d = tube_distance(a, pts, radius)
    nx, ny = edge_normal(d)
    depth = np.clip(-d / radius, 0, 1)
    a.paint(cover(d), tone)
    # The flank facing the light shines; the far flank falls off.
    a.light(0.3 * facing(nx, ny) * (1 - depth) + 0.12 * depth ** 4 - 0.06, cover(d))
