#!/usr/bin/env python3
"""Draws music_icon.png, the default picture of a music entry: a white pair of beamed notes on a rounded,
softly shaded tile. Pure Python (zlib only), so the picture can be redrawn anywhere; the output is
the same bytes on every run."""
import math
import os
import struct
import sys
import zlib

SIZE = 144
SAMPLES = 4  # per axis, for smooth edges


def rounded_square(x, y, margin, radius):
    lo, hi = margin, SIZE - margin
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius and lo <= x <= hi and lo <= y <= hi


def ellipse(x, y, cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u, v = dx * c + dy * s, -dx * s + dy * c
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def in_note(x, y):
    heads = ((50, 102), (98, 90))
    tilt = -0.42
    for hx, hy in heads:
        if ellipse(x, y, hx, hy, 15.5, 11.0, tilt):
            return True
    # stems rise from the right side of each head
    stems = ((62.5, 100, 38), (110.5, 88, 26))
    for sx, bottom, top in stems:
        if sx - 3.6 <= x <= sx + 3.6 and top <= y <= bottom:
            return True
    # the beam joins the stem tops, slanted like the heads' line
    x0, y0, x1, y1 = 58.9, 38, 114.1, 26
    if x0 <= x <= x1:
        t = (x - x0) / (x1 - x0)
        top = y0 + (y1 - y0) * t
        if top <= y <= top + 13:
            return True
    return False


def background(x, y):
    # a diagonal blend from teal to deep indigo
    t = min(max((x + y) / (2 * SIZE), 0.0), 1.0)
    a, b = (38, 166, 154), (57, 73, 171)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def pixel(px, py):
    tile = note = shadow = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if rounded_square(x, y, 6, 26):
                tile += 1
                if in_note(x, y):
                    note += 1
                elif in_note(x - 2.5, y - 3.5):
                    shadow += 1
    n = SAMPLES * SAMPLES
    if tile == 0:
        return (0, 0, 0, 0)
    r, g, b = background(px, py)
    shade = 1.0 - 0.35 * shadow / n
    r, g, b = r * shade, g * shade, b * shade
    f = note / max(tile, 1)
    r, g, b = (r + (255 - r) * f, g + (255 - g) * f, b + (250 - b) * f)
    return (round(r), round(g), round(b), round(255 * tile / n))


def png(width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for p in row for v in p) for row in rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def main():
    target = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data", "Icons",
                                                                "music_icon.png")
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    with open(target, "wb") as out:
        out.write(png(SIZE, SIZE, rows))


if __name__ == "__main__":
    main()
