"""Header wordmark: "Ostrel Fenwa" in dark ink on transparency.

The header draws the source rectangle (76, 178, 2015, 399) into a 320 x 63 box, so the lettering
fills that rectangle; everything else stays transparent.
"""

import os

import numpy as np
from PIL import Image, ImageDraw, ImageFont

from artkit import INK

WIDTH, HEIGHT = 2172, 724
BOX = (76, 178, 76 + 2015, 178 + 399)
TEXT = "Ostrel Fenwa"
# Linux Libertine semibold (Debian's fonts-linuxlibertine): a bookish serif that stays legible at 63 px.
FONT_FILES = [
    "/usr/share/fonts/opentype/linux-libertine/LinLibertine_RZ.otf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
]
SUPERSAMPLE = 2
TRACKING = 0.02  # extra space between letters, in ems


def font_file():
    for path in FONT_FILES:
        if os.path.exists(path):
            return path
    raise SystemExit("wordmark: install fonts-linuxlibertine (or fonts-dejavu-core)")


def letters_mask(size):
    """Anti-aliased coverage of the lettering at a font size, cropped to its ink."""
    font = ImageFont.truetype(font_file(), size)
    advance = [font.getlength(ch) for ch in TEXT]
    width = int(sum(advance) + TRACKING * size * len(TEXT) + size)
    canvas = Image.new("L", (width, int(size * 1.6)), 0)
    draw = ImageDraw.Draw(canvas)
    x = size * 0.2
    for ch, adv in zip(TEXT, advance):
        draw.text((x, size * 0.2), ch, font=font, fill=255)
        x += adv + TRACKING * size
    return canvas.crop(canvas.getbbox())


def draw_image():
    x0, y0, x1, y1 = BOX
    box_w, box_h = (x1 - x0) * SUPERSAMPLE, (y1 - y0) * SUPERSAMPLE
    # Size the letters so the ink fills the box's width with a little air, keeping the box's height.
    margin_x, margin_y = 0.015, 0.06
    probe = letters_mask(400)
    scale = min(box_w * (1 - 2 * margin_x) / probe.width, box_h * (1 - 2 * margin_y) / probe.height)
    mask = letters_mask(int(400 * scale))
    mask = mask.resize((mask.width // SUPERSAMPLE, mask.height // SUPERSAMPLE), Image.LANCZOS)
    coverage = np.zeros((HEIGHT, WIDTH), np.float32)
    left = x0 + ((x1 - x0) - mask.width) // 2
    top = y0 + ((y1 - y0) - mask.height) // 2
    coverage[top:top + mask.height, left:left + mask.width] = np.asarray(mask, np.float32) / 255.0
    rgb = np.empty((HEIGHT, WIDTH, 3), np.float32)
    rgb[:] = INK
    alpha = coverage
    # Fully transparent pixels carry no colour, as an image editor would save them.
    rgb[alpha == 0] = 0
    out = np.dstack([np.clip(rgb * 255 + 0.5, 0, 255), np.clip(alpha * 255 + 0.5, 0, 255)]).astype(np.uint8)
    return Image.fromarray(out, "RGBA")


class _Drawn:
    def __init__(self, image):
        self.image = image

    def to_image(self):
        return self.image


def draw():
    return _Drawn(draw_image())
