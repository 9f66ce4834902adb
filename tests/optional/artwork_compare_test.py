#!/usr/bin/env python3
"""The comparison behind make_artwork.py --check: a redrawn picture matches the committed one when
every channel of every pixel is within one level of it (floating-point rounding differs between
machines), and differs as soon as anything changes by more.
"""

import os
import sys
import unittest

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "art"))

import make_artwork  # noqa: E402


def picture(mode="RGB", size=(24, 16), edit=None):
    channels = len(mode)
    rng = np.random.default_rng(7)
    pixels = rng.integers(2, 254, (size[1], size[0], channels), dtype=np.uint8)
    pixels[0, 0] = 0
    pixels[1, 1] = 255
    if edit:
        edit(pixels)
    return Image.fromarray(pixels, mode)


def add(y, x, channel, amount):
    def edit(pixels):
        pixels[y, x, channel] = int(pixels[y, x, channel]) + amount
    return edit


def edits(*changes):
    def edit(pixels):
        for change in changes:
            change(pixels)
    return edit


def fill(pixels):
    pixels[4:9, 5:12] = 200


class ArtworkComparison(unittest.TestCase):
    def test_cases(self):
        committed = {mode: picture(mode) for mode in ("RGB", "RGBA")}
        cases = [
            # (name, committed mode, redrawn picture, matches)
            ("identical", "RGB", picture(), True),
            ("one level up in one channel", "RGB", picture(edit=add(3, 4, 1, 1)), True),
            ("black one level up, white one level down", "RGB",
             picture(edit=edits(add(0, 0, 0, 1), add(1, 1, 2, -1))), True),
            ("four pixels one level off", "RGB",
             picture(edit=edits(*(add(y, y + 1, y % 3, (-1) ** y) for y in range(2, 6)))), True),
            ("two levels in one channel", "RGB", picture(edit=add(3, 4, 1, 2)), False),
            ("black turned white (no wrap-around)", "RGB", picture(edit=add(0, 0, 0, 255)), False),
            ("white turned black (no wrap-around)", "RGB", picture(edit=add(1, 1, 2, -255)), False),
            ("a shape drawn over it", "RGB", picture(edit=fill), False),
            ("alpha one level off", "RGBA", picture("RGBA", edit=add(6, 6, 3, 1)), True),
            ("alpha changed", "RGBA", picture("RGBA", edit=add(6, 6, 3, 30)), False),
            ("other size", "RGB", picture(size=(24, 15)), False),
            ("other kind", "RGB", picture("RGBA"), False),
        ]
        for name, mode, redrawn, matches in cases:
            with self.subTest(name):
                self.assertEqual(make_artwork.pictures_match(committed[mode], redrawn), matches)


if __name__ == "__main__":
    unittest.main()
