#!/usr/bin/env python3
"""Draws the player's replaceable pictures into res/: icon.png in mipmap-mdpi to mipmap-xxxhdpi, the launcher
icon at each density's size (a white note with sound waves on a rounded, warm-to-violet tile), and
drawable/background.png, the picture behind the music list (a deep night-blue gradient with soft light spots
and three faint sound waves). Pure Python (zlib only): the same bytes on every run, so the template stays
reproducible. A build replaces every one of them by the user's pictures, the icon at the size drawn here."""
import math
import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
RES = os.path.join(HERE, "..", "res")


def png(width, height, rows, alpha):
    """PNG of 8-bit RGB or RGBA rows (lists of tuples), each row filtered with the Up filter."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = bytearray()
    previous = bytes(width * (4 if alpha else 3))
    for row in rows:
        line = bytes(v for p in row for v in p)
        raw.append(2)
        raw.extend((a - b) & 0xFF for a, b in zip(line, previous))
        previous = line
    header = struct.pack(">IIBBBBB", width, height, 8, 6 if alpha else 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def mix(a, b, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


# ---- launcher icon -------------------------------------------------------------------------------------------

ICON = 192
SAMPLES = 4
# The launcher's size at each density: 48 density-independent pixels.
DENSITIES = (("mdpi", 48), ("hdpi", 72), ("xhdpi", 96), ("xxhdpi", 144), ("xxxhdpi", 192))


def in_tile(x, y):
    lo, hi, radius = 8, ICON - 8, 40
    cx = min(max(x, lo + radius), hi - radius)
    cy = min(max(y, lo + radius), hi - radius)
    return lo <= x <= hi and lo <= y <= hi and (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius


def in_note(x, y):
    # head: a tilted ellipse; stem: a bar up from its right side; flag: a curved stroke down from the top
    c, s = math.cos(-0.45), math.sin(-0.45)
    dx, dy = x - 72, y - 132
    u, v = dx * c + dy * s, -dx * s + dy * c
    if (u / 23.0) ** 2 + (v / 16.0) ** 2 <= 1.0:
        return True
    if 86 <= x <= 94 and 44 <= y <= 128:
        return True
    if 90 <= x <= 124 and 44 <= y <= 104:
        t = (y - 44) / 60.0
        centre = 94 + 26 * math.sin(t * math.pi * 0.85)
        width = 9 * (1.0 - t) + 2.5
        return abs(x - centre) <= width and y <= 44 + 60 * (1 - (x - 94) / 60.0) + 14
    return False


def in_waves(x, y):
    cx, cy = 104, 110
    d = math.hypot(x - cx, y - cy)
    angle = math.atan2(y - cy, x - cx)
    if abs(angle) > 0.62 or x < cx:
        return False
    return any(abs(d - r) <= 4.2 for r in (48, 64))


def icon_pixel(px, py, scale):
    """The pixel at px, py of an icon drawn at ICON / scale pixels, in the drawing's own coordinates."""
    tile = mark = shadow = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = (px + (sx + 0.5) / SAMPLES) * scale
            y = (py + (sy + 0.5) / SAMPLES) * scale
            if in_tile(x, y):
                tile += 1
                if in_note(x, y) or in_waves(x, y):
                    mark += 1
                elif in_note(x - 3, y - 4) or in_waves(x - 3, y - 4):
                    shadow += 1
    if tile == 0:
        return (0, 0, 0, 0)
    n = SAMPLES * SAMPLES
    px, py = px * scale, py * scale
    colour = mix((255, 122, 89), (111, 45, 189), (px * 0.45 + py * 0.9) / (1.35 * ICON))
    glow = max(0.0, 1.0 - math.hypot(px - 60, py - 40) / 150.0) * 0.18
    colour = mix(colour, (255, 255, 255), glow)
    colour = tuple(v * (1.0 - 0.3 * shadow / n) for v in colour)
    colour = mix(colour, (255, 252, 246), mark / tile)
    return tuple(round(v) for v in colour) + (round(255 * tile / n),)


# ---- background ----------------------------------------------------------------------------------------------

WIDTH, HEIGHT = 720, 1280
SPOTS = ((150, 260, 210, (120, 70, 200), 0.22), (590, 520, 260, (40, 150, 200), 0.18),
         (260, 980, 300, (200, 60, 140), 0.16), (620, 1150, 180, (255, 140, 90), 0.12))
WAVES = ((760, 46, 0.011, 0.0, (150, 200, 255)), (820, 34, 0.014, 1.7, (200, 150, 255)),
         (880, 24, 0.018, 3.1, (255, 170, 200)))


def background_pixel(x, y):
    colour = mix((22, 16, 52), (6, 40, 58), y / HEIGHT)
    for sx, sy, radius, tint, strength in SPOTS:
        d = math.hypot(x - sx, y - sy) / radius
        if d < 1.0:
            colour = mix(colour, tint, strength * (1.0 - d * d) ** 2)
    for base, amplitude, frequency, phase, tint in WAVES:
        curve = base + amplitude * math.sin(x * frequency + phase) * (0.6 + 0.4 * math.sin(x * 0.004 + phase))
        d = abs(y - curve)
        if d < 3.0:
            colour = mix(colour, tint, 0.35 * (1.0 - d / 3.0))
    return tuple(round(v) for v in colour)


def main():
    res = sys.argv[1] if len(sys.argv) > 1 else RES
    for density, size in DENSITIES:
        rows = [[icon_pixel(x, y, ICON / size) for x in range(size)] for y in range(size)]
        folder = os.path.join(res, "mipmap-" + density)
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "icon.png"), "wb") as out:
            out.write(png(size, size, rows, True))
    rows = [[background_pixel(x, y) for x in range(WIDTH)] for y in range(HEIGHT)]
    with open(os.path.join(res, "drawable", "background.png"), "wb") as out:
        out.write(png(WIDTH, HEIGHT, rows, False))


if __name__ == "__main__":
    main()
