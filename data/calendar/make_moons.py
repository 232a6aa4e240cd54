#!/usr/bin/env python3
"""Writes Resources/Moons.png: four moon phases side by side (new moon, first quarter, full moon,
last quarter), 128 x 128 pixels each, transparent around the disc. Standard library only."""
import math
import os
import struct
import zlib

SIZE = 128
LIT = (242, 232, 176)
DARK = (58, 63, 74)
RIM = (150, 150, 160)


def pixel(phase, x, y):
    cx = cy = (SIZE - 1) / 2
    r = SIZE / 2 - 4
    dx, dy = x - cx, y - cy
    d = math.hypot(dx, dy)
    coverage = max(0.0, min(1.0, r + 0.5 - d))
    if coverage == 0:
        return (0, 0, 0, 0)
    if phase == 0:
        colour = RIM if d > r - 3 else DARK
    elif phase == 2:
        colour = LIT
    else:
        lit_right = phase == 1
        colour = LIT if (dx > 0) == lit_right else DARK
    return colour + (int(round(255 * coverage)),)


def main():
    width = SIZE * 4
    rows = []
    for y in range(SIZE):
        row = bytearray(b"\x00")
        for phase in range(4):
            for x in range(SIZE):
                row.extend(pixel(phase, x, y))
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, SIZE, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(b"".join(rows), 9))
    png += chunk(b"IEND", b"")
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "Resources", "Moons.png")
    with open(out, "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
