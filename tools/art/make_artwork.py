#!/usr/bin/env python3
"""Draws the editor's artwork into resources/ (or another folder).

    make_artwork.py [--out DIR] [--only NAME ...] [--check]

--check draws every picture into memory and compares its pixels with the committed PNG, failing
when a picture differs by more than one level in any channel, is missing, or has the wrong size
or kind.
"""

import argparse
import os
import struct
import sys
import time
import zlib

import numpy as np
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import amp  # noqa: E402
import cabinet  # noqa: E402
import input_scene  # noqa: E402
import modulation  # noqa: E402
import output_panel  # noqa: E402
import pedals  # noqa: E402
import preset_corner  # noqa: E402
import wordmark  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))

# File name, size and kind of every picture the editor asks for, with the function that draws it.
PICTURES = [
    ("input-ostrel.png", (1672, 941), "RGB", input_scene.draw),
    ("fenwa-amp-1.png", (1672, 941), "RGB", lambda: amp.draw(0)),
    ("fenwa-amp-2.png", (1672, 941), "RGB", lambda: amp.draw(1)),
    ("amp3-ostrel.png", (1672, 941), "RGB", lambda: amp.draw(2)),
    ("fenwa-cab.png", (1672, 941), "RGB", cabinet.draw),
    ("mod-clean-v1.png", (1891, 831), "RGB", modulation.draw),
    ("fenwa-preset.png", (1672, 941), "RGB", preset_corner.draw),
    ("output-ostrel.png", (2163, 727), "RGB", output_panel.draw),
    ("fx-clean-v1.png", (2197, 716), "RGB", pedals.draw),
    ("wordmark-ostrel.png", (2172, 724), "RGBA", wordmark.draw),
]


def render(name, size, kind, draw):
    image = draw().to_image()
    if image.size != size or image.mode != kind:
        raise SystemExit(f"{name}: drew {image.size} {image.mode}, expected {size} {kind}")
    return image


def pictures_match(committed, drawn):
    """Same size and kind, and no channel of any pixel more than one level apart: floating-point
    rounding differs between machines by that much, while a real change of the drawing moves more."""
    if committed.size != drawn.size or committed.mode != drawn.mode:
        return False
    difference = np.abs(np.asarray(committed, np.int16) - np.asarray(drawn, np.int16))
    return int(difference.max(initial=0)) <= 1


def png_chunk(tag, data):
    return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)


def png_bytes(image):
    """8-bit RGB or RGBA PNG with the Sub filter on every row.

    The editor decodes all pictures when it opens; the decoder undoes Sub rows much faster than the
    Paeth rows that adaptive filtering picks for textured areas (about 16 instead of 25 ms for a
    1672 x 941 picture), and the files come out no larger.
    """
    pixels = np.asarray(image)
    height, width, channels = pixels.shape
    rows = pixels.reshape(height, width * channels)
    left = np.zeros_like(rows)
    left[:, channels:] = rows[:, :-channels]
    filtered = np.empty((height, width * channels + 1), np.uint8)
    filtered[:, 0] = 1  # filter type Sub
    filtered[:, 1:] = rows - left  # uint8 arithmetic wraps modulo 256, as the format wants
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    data = compressor.compress(filtered.tobytes()) + compressor.flush()
    colour_type = {3: 2, 4: 6}[channels]
    header = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) + png_chunk(b"IDAT", data)
            + png_chunk(b"IEND", b""))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", default=os.path.join(ROOT, "resources"))
    parser.add_argument("--only", nargs="*", default=None)
    parser.add_argument("--check", action="store_true")
    args = parser.parse_args()

    failures = 0
    for name, size, kind, draw in PICTURES:
        if args.only and name not in args.only:
            continue
        started = time.monotonic()
        image = render(name, size, kind, draw)
        path = os.path.join(args.out, name)
        if args.check:
            if not os.path.exists(path):
                print(f"{name}: missing")
                failures += 1
                continue
            committed = Image.open(path)
            same = pictures_match(committed, image)
            print(f"{name}: {'same' if same else 'DIFFERS'}")
            failures += 0 if same else 1
        else:
            data = png_bytes(image)
            with open(path, "wb") as f:
                f.write(data)
            print(f"{name}: {len(data) // 1024} KB in {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
