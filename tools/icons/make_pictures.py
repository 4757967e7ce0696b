#!/usr/bin/env python3
"""Draws the pictures the build wizard offers for a built app: app_icon.png, the default launcher icon (a white
note sending out sound waves on a rounded, softly shaded tile), and the four background presets road.jpg,
trunk.jpg, bubble.jpg and gem.jpg. Everything is drawn from gradients, shapes and noise with fixed seeds, so a
rerun writes the same pictures.

Needs Debian's python3-numpy and python3-pil (run it with /usr/bin/python3 where another Python comes first):

    tools/icons/make_pictures.py [FOLDER] [NAME...]

FOLDER defaults to data/Icons; NAMEs (icon, road, trunk, bubble, gem) limit the run to those pictures."""
import math
import os
import sys

import numpy as np
from PIL import Image, ImageDraw, ImageFilter

WIDTH, HEIGHT = 1080, 1920  # portrait backgrounds
ICON = 512
JPEG_QUALITY = 88


# ---------------------------------------------------------------- helpers


def smoothstep(a, b, x):
    t = np.clip((x - a) / (b - a), 0.0, 1.0)
    return t * t * (3.0 - 2.0 * t)


def mix(a, b, t):
    t = np.asarray(t, dtype=np.float32)
    if t.ndim and t.shape[-1] != 1:
        t = t[..., None]
    return np.asarray(a, dtype=np.float32) * (1.0 - t) + np.asarray(b, dtype=np.float32) * t


def rgb(hex_colour):
    return np.array([int(hex_colour[i:i + 2], 16) / 255.0 for i in (1, 3, 5)], dtype=np.float32)


def ramp(t, stops):
    """Colour at t (array) along a gradient of (position, colour) stops."""
    t = np.asarray(t, dtype=np.float32)
    out = np.zeros(t.shape + (3,), dtype=np.float32)
    positions = [p for p, _ in stops]
    for channel in range(3):
        out[..., channel] = np.interp(t, positions, [c[channel] for _, c in stops])
    return out


def value_noise(rng, width, height, cells_x, cells_y):
    """Smooth noise in [0, 1]: a random grid of cells_x by cells_y, bicubically enlarged."""
    grid = rng.random((cells_y + 3, cells_x + 3)).astype(np.float32)
    image = Image.fromarray(grid, mode="F")
    return np.asarray(image.resize((width, height), Image.BICUBIC, box=(1, 1, cells_x + 1, cells_y + 1)))


def fbm(rng, width, height, cells_x, cells_y, octaves=5, gain=0.5):
    """Several octaves of value noise, normalised to about [0, 1]."""
    total = np.zeros((height, width), dtype=np.float32)
    amplitude, norm = 1.0, 0.0
    for _ in range(octaves):
        total += amplitude * value_noise(rng, width, height, max(cells_x, 1), max(cells_y, 1))
        norm += amplitude
        amplitude *= gain
        cells_x, cells_y = cells_x * 2, cells_y * 2
    return total / norm


def blur(array, sigma):
    """Gaussian blur of a float array (2-D or H x W x 3), edges extended."""
    reach = max(int(math.ceil(sigma * 3.0)), 1)
    taps = np.exp(-0.5 * (np.arange(-reach, reach + 1) / sigma) ** 2)
    taps /= taps.sum()
    out = np.asarray(array, dtype=np.float32)
    for axis in (0, 1):
        padding = [(0, 0)] * out.ndim
        padding[axis] = (reach, reach)
        padded = np.pad(out, padding, mode="edge")
        length = out.shape[axis]
        total = np.zeros_like(out)
        for offset, weight in enumerate(taps):
            total += weight * np.take(padded, range(offset, offset + length), axis=axis)
        out = total
    return out


def shrink(array, factor):
    """Averages factor x factor blocks: the supersampled drawing becomes a smooth-edged picture."""
    h, w = array.shape[0] // factor, array.shape[1] // factor
    shape = (h, factor, w, factor) + array.shape[2:]
    return array[:h * factor, :w * factor].reshape(shape).mean(axis=(1, 3))


def grid(width, height, scale=1.0):
    """Pixel-centre coordinates, divided by scale."""
    ys, xs = np.mgrid[0:height, 0:width].astype(np.float32)
    return (xs + 0.5) / scale, (ys + 0.5) / scale


def vignette(image, strength, centre=(0.5, 0.5)):
    h, w = image.shape[:2]
    x, y = grid(w, h)
    dx, dy = x / w - centre[0], (y / h - centre[1]) * h / w
    d = np.sqrt(dx * dx + dy * dy) / math.hypot(0.5, 0.5 * h / w)
    return image * (1.0 - strength * smoothstep(0.35, 1.05, d))[..., None]


def finish(image, rng):
    """Quantises with a faint grain, so the soft gradients do not band."""
    image = image + (rng.random(image.shape[:2]).astype(np.float32)[..., None] - 0.5) * (3.0 / 255.0)
    return Image.fromarray((np.clip(image, 0.0, 1.0) * 255.0 + 0.5).astype(np.uint8), mode="RGB")


def save_jpeg(image, path):
    image.save(path, "JPEG", quality=JPEG_QUALITY, optimize=True)


# ---------------------------------------------------------------- launcher icon


def rounded_square(x, y, lo, hi, radius):
    cx = np.clip(x, lo + radius, hi - radius)
    cy = np.clip(y, lo + radius, hi - radius)
    return ((x - cx) ** 2 + (y - cy) ** 2 <= radius * radius) & (x >= lo) & (x <= hi) & (y >= lo) & (y <= hi)


def ellipse(x, y, cx, cy, rx, ry, angle):
    c, s = math.cos(angle), math.sin(angle)
    dx, dy = x - cx, y - cy
    u, v = dx * c + dy * s, -dx * s + dy * c
    return (u / rx) ** 2 + (v / ry) ** 2 <= 1.0


def stroke(x, y, points, widths):
    """A thick stroke along a polyline whose width changes from point to point (round joins and ends)."""
    inside = np.zeros(x.shape, dtype=bool)
    for (x0, y0), (x1, y1), w0, w1 in zip(points, points[1:], widths, widths[1:]):
        dx, dy = x1 - x0, y1 - y0
        t = np.clip(((x - x0) * dx + (y - y0) * dy) / (dx * dx + dy * dy), 0.0, 1.0)
        d2 = (x - x0 - t * dx) ** 2 + (y - y0 - t * dy) ** 2
        half = (w0 + (w1 - w0) * t) / 2
        inside |= d2 <= half * half
    return inside


def bezier(p0, p1, p2, count):
    return [((1 - t) ** 2 * p0[0] + 2 * (1 - t) * t * p1[0] + t * t * p2[0],
             (1 - t) ** 2 * p0[1] + 2 * (1 - t) * t * p1[1] + t * t * p2[1])
            for t in (i / (count - 1) for i in range(count))]


def arc(x, y, cx, cy, radius, width, start, end):
    """A circular arc between two angles (radians, 0 pointing right, y down) with round ends."""
    points = [(cx + radius * math.cos(a), cy + radius * math.sin(a))
              for a in (start + (end - start) * i / 47 for i in range(48))]
    return stroke(x, y, points, [width] * len(points))


def in_motif(x, y):
    # an eighth note: tilted head, stem from its right side, a curling flag
    x = x + 0.02
    head = ellipse(x, y, 0.365, 0.675, 0.118, 0.086, -0.38)
    stem = (x >= 0.433) & (x <= 0.478) & (y >= 0.235) & (y <= 0.66)
    flag = stroke(x, y, bezier((0.4555, 0.258), (0.615, 0.30), (0.60, 0.475), 24),
                  [0.045 + 0.05 * math.sin(math.pi * min(i / 16, 1.0)) * (1 - i / 23) - 0.022 * i / 23
                   for i in range(24)])
    # two sound waves leaving the note
    x = x - 0.02
    waves = arc(x, y, 0.49, 0.56, 0.225, 0.042, -0.6, 0.6) | arc(x, y, 0.49, 0.56, 0.325, 0.042, -0.56, 0.56)
    return head | stem | flag | waves


def draw_icon(path):
    samples = 4
    size = ICON * samples
    x, y = grid(size, size, size)
    tile = rounded_square(x, y, 0.055, 0.945, 0.2).astype(np.float32)
    motif = in_motif(x, y).astype(np.float32)

    # a diagonal blend from warm coral through magenta to deep violet, lit from the upper left
    t = np.clip((x * 0.55 + y * 0.45 - 0.05) / 0.9, 0.0, 1.0)
    colour = ramp(t, [(0.0, rgb("#FF8A5B")), (0.45, rgb("#D9467A")), (1.0, rgb("#5A3BC0"))])
    glow = np.exp(-((x - 0.25) ** 2 + (y - 0.2) ** 2) / 0.09)
    colour = colour + (1.0 - colour) * (0.18 * glow)[..., None]

    colour = shrink(colour, samples)
    tile, motif = shrink(tile, samples), shrink(motif, samples)
    shadow = blur(np.roll(motif, (round(ICON * 0.022), round(ICON * 0.012)), axis=(0, 1)), ICON / 110)
    colour = colour * (1.0 - 0.28 * shadow * (1.0 - motif))[..., None]
    colour = mix(colour, rgb("#FFFDF8"), motif)

    alpha = tile
    rgba = np.concatenate([np.clip(colour, 0, 1), alpha[..., None]], axis=-1)
    Image.fromarray((rgba * 255.0 + 0.5).astype(np.uint8), mode="RGBA").save(path, "PNG", optimize=True)


# ---------------------------------------------------------------- road at dusk


def ridge(rng, xs, base, height, waves):
    """A hill line: a sum of sines with random phases, 0 at base, up to height above it."""
    total = np.zeros_like(xs)
    norm = 0.0
    for i in range(waves):
        frequency = (1.5 + rng.random()) * 2.0 ** i
        amplitude = 0.55 ** i
        total += amplitude * np.sin(2 * math.pi * frequency * xs + rng.random() * 2 * math.pi)
        norm += amplitude
    return base - height * (0.5 + 0.5 * total / norm)


def draw_road(path):
    rng = np.random.default_rng(1971)
    samples = 2
    w, h = WIDTH * samples, HEIGHT * samples
    x, y = grid(w, h, samples)  # in output pixels
    horizon = HEIGHT * 0.47
    cx = WIDTH * 0.5
    focal = WIDTH * 0.95
    camera_height = 6.5  # metres above the road, like everything below

    def bend(distance):
        """How far the road's middle lies to the right at a distance ahead."""
        return 0.0009 * distance * distance - 1.2

    # sky: deep night above, a low warm glow over the horizon
    s = np.clip((horizon - y) / horizon, 0.0, 1.0)
    sky = ramp(s, [(0.0, rgb("#D9794F")), (0.05, rgb("#B45A5C")), (0.14, rgb("#6E3A63")),
                   (0.32, rgb("#35265A")), (0.62, rgb("#151838")), (1.0, rgb("#080B1E"))])
    sun = np.exp(-(((x - cx + 60) / 420.0) ** 2 + ((y - horizon) / 110.0) ** 2))
    sky = sky + (rgb("#F0A060") - sky) * (0.35 * sun)[..., None]
    image = sky

    # stars, fewer and fainter towards the glow
    stars = np.zeros((HEIGHT, WIDTH), dtype=np.float32)
    count = 260
    sx = rng.random(count) * WIDTH
    sy = (rng.random(count) ** 1.6) * horizon * 0.8
    brightness = 0.25 + 0.75 * rng.random(count) ** 3
    for px, py, b in zip(sx.astype(int), sy.astype(int), brightness):
        stars[py, px] = b * (1.0 - py / (horizon * 0.8)) ** 0.7
    stars = blur(stars, 0.7) * 5.0 + blur(stars, 2.5) * 1.5
    stars = np.repeat(np.repeat(stars, samples, 0), samples, 1)
    image = image + (rgb("#E8ECFF") * np.clip(stars, 0, 1)[..., None])

    # three ranges of hills, hazier the farther they are
    xs = x[0] / WIDTH
    for base_shift, height, haze, shade in ((0.0, 120, 0.55, "#2A1D45"), (6, 72, 0.3, "#1A1430"),
                                            (10, 34, 0.1, "#0E0C1C")):
        line = ridge(rng, xs, horizon + base_shift, height, 5)
        hill = (y >= line[None, :]).astype(np.float32)
        colour = mix(rgb(shade), rgb("#8A4A62"), haze * np.clip((horizon + 10 - y) / 140, 0, 1))
        image = mix(image, colour, hill)

    # ground in perspective: distance z ahead, lateral from the road's middle
    below = y > horizon + 0.5
    z = np.where(below, focal * camera_height / np.maximum(y - horizon, 0.5), 1e6)
    lateral = (x - cx) * z / focal - bend(z)
    fog = 0.9 * (1.0 - np.exp(-z / 420.0))
    fog_colour = rgb("#33223F")

    field_noise = fbm(rng, w, h, 4, 14, octaves=4)
    field = mix(rgb("#0B1412"), rgb("#15201A"), field_noise)
    road_half = 3.6
    on_road = smoothstep(road_half + 0.05 + z * 0.004, road_half - 0.05 - z * 0.004, np.abs(lateral))
    verge = smoothstep(road_half + 1.4, road_half, np.abs(lateral))
    ground = mix(field, rgb("#1A1815"), verge * 0.7)
    asphalt = rgb("#17171C") + (field_noise[..., None] - 0.5) * 0.03
    # the wet-ish surface catches the glow near the horizon
    sheen = np.exp(-np.maximum(y - horizon, 0) / 260.0) * 0.55
    asphalt = asphalt + (rgb("#C0705A") - asphalt) * (sheen * np.exp(-(lateral / 2.4) ** 2) * 0.5)[..., None]
    ground = mix(ground, asphalt, on_road)

    # lane markings: dashed centre line, solid edge lines; faded with distance to avoid shimmer
    soft = 0.03 + z * 0.0045
    centre_line = smoothstep(0.09 + soft, 0.09 - soft * 0.3, np.abs(lateral))
    dash = smoothstep(0.0, 0.06, np.sin(2 * math.pi * z / 12.0) * 0.5)
    edge = smoothstep(0.08 + soft, 0.08 - soft * 0.3, np.abs(np.abs(lateral) - (road_half - 0.25)))
    fade = np.exp(-z / 120.0)
    ground = mix(ground, rgb("#C9B276"), (centre_line * dash * fade * 0.75)[..., None])
    ground = mix(ground, rgb("#B8B6B0"), (edge * fade * 0.55)[..., None])

    ground = mix(ground, fog_colour, np.clip(fog, 0, 1))
    image = np.where(below[..., None], ground, image)

    # a line of wooden poles with their wires along the right-hand side, drawn from far to near
    pole_height, side = 10.5, road_half + 3.2
    farther = None
    for k in range(16, -1, -1):
        depth = 16.0 + 34.0 * k
        scale = focal / depth
        px = cx + (side + bend(depth)) * scale
        base = horizon + camera_height * scale
        top = horizon - (pole_height - camera_height) * scale
        half = max(0.16 * scale, 0.35)
        shape = Image.new("L", (w, h))
        pen = ImageDraw.Draw(shape)
        pen.rectangle([(px - half) * samples, top * samples, (px + half) * samples, base * samples], fill=255)
        arm = 1.1 * scale
        pen.rectangle([(px - arm) * samples, (top + 0.5 * scale) * samples, (px + arm) * samples,
                       (top + 0.5 * scale + max(0.12 * scale, 0.4)) * samples], fill=255)
        if farther is not None:
            # the wires sag between this pole and the farther one
            for offset in (-0.9, 0.9):
                points = []
                for i in range(25):
                    t = i / 24
                    d = farther + (depth - farther) * t
                    wx = cx + (side + offset + bend(d)) * focal / d
                    wy = horizon - (pole_height - 0.45 - camera_height - 1.2 * 4 * t * (1 - t)) * focal / d
                    points.append((wx * samples, wy * samples))
                pen.line(points, fill=255, width=max(int(0.03 * scale * samples), 1))
        farther = depth
        silhouette = np.asarray(shape, dtype=np.float32) / 255.0
        colour = mix(rgb("#07070D"), fog_colour, 0.9 * (1.0 - math.exp(-depth / 420.0)))
        image = mix(image, colour, silhouette)

    image = shrink(image, samples)
    image = vignette(image, 0.45, (0.5, 0.45))
    save_jpeg(finish(image, rng), path)


# ---------------------------------------------------------------- wood grain


def draw_trunk(path):
    rng = np.random.default_rng(2024)
    w, h = WIDTH, HEIGHT
    x, y = grid(w, h)
    nx, ny = x / w, y / w  # both in picture widths

    # a board sawn along a trunk: the growth rings are cylinders round an axis that runs down the picture,
    # cut by a plane that leans away from it, which draws the arches of flat-sawn wood
    warp = fbm(rng, w, h, 3, 5, octaves=4) - 0.5
    across = nx - 0.46 - 0.05 * np.sin(ny * 1.7 + 0.4) + warp * 0.06
    distance = 0.22 + 0.16 * ny + 0.05 * np.sin(ny * 2.1 + 0.7)
    radius = np.sqrt(across * across + distance * distance)
    radius = radius + (fbm(rng, w, h, 4, 12, octaves=4) - 0.5) * 0.012

    # a knot swells the rings around it
    kx, ky = 0.74, 1.22
    knot_r2 = ((nx - kx) / 0.045) ** 2 + ((ny - ky) / 0.06) ** 2
    radius = radius - 0.03 * np.exp(-knot_r2 / 4.0)

    rings = radius * 42.0
    t = rings - np.floor(rings)
    # light earlywood shading slowly into a darker band of latewood, then a sharp edge to the next ring
    latewood = smoothstep(0.4, 0.9, t) * (1.0 - smoothstep(0.92, 0.98, t))
    band = fbm(rng, w, h, 6, 10, octaves=3)
    latewood = latewood * (0.45 + 0.55 * band)

    fibres = fbm(rng, w, h, 260, 10, octaves=3)
    pores = value_noise(rng, w, h, 540, 90)
    tone = 0.60 - 0.30 * latewood + 0.16 * (fibres - 0.5) - 0.06 * (pores - 0.5) + 0.10 * (band - 0.5)

    knot_distance = np.sqrt(knot_r2) + (band - 0.5) * 0.3 + (fibres - 0.5) * 0.08
    core = smoothstep(1.15, 0.85, knot_distance)
    rim = np.exp(-((knot_distance - 1.05) / 0.12) ** 2)
    knot_rings = 0.5 + 0.5 * np.sin(knot_distance * 14.0)
    tone = tone * (1.0 - 0.35 * core - 0.25 * rim) - 0.08 * core * knot_rings

    colour = ramp(np.clip(tone, 0, 1), [(0.0, rgb("#120904")), (0.3, rgb("#2C190D")), (0.55, rgb("#52311B")),
                                        (0.8, rgb("#774B2A")), (1.0, rgb("#91623A"))])
    # a soft varnish sheen across the middle, and darker edges
    sheen = np.exp(-(((x / w - 0.62) * 1.8 + (y / h - 0.42) * 0.6) ** 2) / 0.08)
    colour = colour * (0.82 + 0.2 * sheen)[..., None]
    colour = vignette(colour, 0.55, (0.5, 0.48))
    save_jpeg(finish(colour * 0.9, rng), path)


# ---------------------------------------------------------------- bokeh bubbles


def draw_bubble(path):
    rng = np.random.default_rng(77)
    w, h = WIDTH, HEIGHT
    x, y = grid(w, h)
    nx, ny = x / w, y / h

    background = ramp(ny, [(0.0, rgb("#0A1426")), (0.45, rgb("#14173A")), (1.0, rgb("#241233"))])
    glow = np.exp(-(((nx - 0.75) ** 2) / 0.12 + ((ny - 0.25) ** 2) / 0.06))
    background = background + rgb("#1E3A5A") * (0.5 * glow)[..., None]
    glow2 = np.exp(-(((nx - 0.2) ** 2) / 0.10 + ((ny - 0.8) ** 2) / 0.05))
    background = background + rgb("#4A1E48") * (0.45 * glow2)[..., None]

    palette = [rgb("#FF9A2E"), rgb("#FF5C8A"), rgb("#3FD0D4"), rgb("#9B7BFF"), rgb("#FFC261")]
    light = np.zeros((h, w, 3), dtype=np.float32)
    # far, small and blurred first; near, large and faint last
    for layer, (count, rmin, rmax, strength, blur_radius) in enumerate(
            ((70, 8, 26, 0.7, 5.0), (32, 28, 70, 0.42, 1.6), (10, 90, 180, 0.15, 1.0))):
        layer_light = np.zeros((h, w, 3), dtype=np.float32)
        for _ in range(count):
            # bubbles gather along a gentle diagonal band
            along = rng.random()
            px = (0.12 + 0.8 * along + rng.normal(0, 0.18)) * w
            py = (0.92 - 0.85 * along + rng.normal(0, 0.10)) * h
            radius = rmin + (rmax - rmin) * rng.random() ** 1.5
            colour = palette[rng.integers(len(palette))]
            b = strength * (0.5 + 0.5 * rng.random())
            x0, x1 = int(max(px - radius - 8, 0)), int(min(px + radius + 8, w))
            y0, y1 = int(max(py - radius - 8, 0)), int(min(py + radius + 8, h))
            if x0 >= x1 or y0 >= y1:
                continue
            d = np.sqrt((x[y0:y1, x0:x1] - px) ** 2 + (y[y0:y1, x0:x1] - py) ** 2) / radius
            disc = smoothstep(1.0, 1.0 - 2.2 / radius - 0.04, d)
            rim = 0.7 + 0.3 * smoothstep(0.55, 0.97, d)
            layer_light[y0:y1, x0:x1] += colour * (disc * rim * b)[..., None]
        light += blur(layer_light, blur_radius)
    # the lights' own haze
    haze = blur(shrink(light, 8), 6.0)
    light += np.stack([np.asarray(Image.fromarray(haze[..., c], mode="F").resize((w, h), Image.BICUBIC))
                       for c in range(3)], axis=-1) * 0.35

    image = 1.0 - (1.0 - background) * np.exp(-light * 1.1)  # a soft "screen" of the light over the dark
    image = vignette(image, 0.4)
    save_jpeg(finish(image, rng), path)


# ---------------------------------------------------------------- faceted gem


def draw_gem(path):
    rng = np.random.default_rng(314)
    samples = 2
    w, h = WIDTH * samples, HEIGHT * samples
    centre = np.array([0.5 * WIDTH, 0.40 * HEIGHT])
    light_dir = np.array([-0.45, -0.6, 0.66])
    light_dir /= np.linalg.norm(light_dir)

    # rings of vertices around a central table, every other ring turned by half a step: the star and kite
    # facets of a cut stone seen from above, drawn large so its facets fill the screen
    radii = [170, 290, 440, 630, 870, 1170, 1550]
    counts = [16, 16, 16, 32, 32, 32, 32]
    rings, turns = [], []
    for i, (radius, count) in enumerate(zip(radii, counts)):
        offset = (i % 2) * 0.5
        vertices = []
        for j in range(count):
            a = 2 * math.pi * (j + offset + rng.normal(0, 0.06) * (i > 0)) / count - math.pi / 2
            r = radius * (1.0 + rng.normal(0, 0.03) * (i > 0))
            vertices.append(centre + r * np.array([math.cos(a), math.sin(a)]))
        rings.append(vertices)
        turns.append([(j + offset) / count for j in range(count + 1)])

    # the table, showing the pavilion's facets through it as a faint star, then each pair of neighbouring rings
    # zipped into triangles in angle order
    table = rings[0]
    facets = [([centre, table[j], table[(j + 1) % len(table)]], 0) for j in range(len(table))]
    for depth in range(1, len(rings)):
        inner, outer = rings[depth - 1], rings[depth]
        inner_turns, outer_turns = turns[depth - 1], turns[depth]
        n, m = len(inner), len(outer)
        i = k = 0
        while i < n or k < m:
            if k >= m or (i < n and inner_turns[i + 1] <= outer_turns[k + 1]):
                facets.append(([inner[i % n], inner[(i + 1) % n], outer[k % m]], depth))
                i += 1
            else:
                facets.append(([inner[i % n], outer[k % m], outer[(k + 1) % m]], depth))
                k += 1

    # each facet: a flat tilt that sets its brightness, and a slow gradient across it, as light inside a
    # stone would fall; drawn as a map of facet numbers and coloured from per-facet tables
    ids = Image.new("I", (w, h))
    pen = ImageDraw.Draw(ids)
    count = len(facets)
    middle = np.zeros((count, 2), dtype=np.float32)
    slope = np.zeros((count, 2), dtype=np.float32)
    level = np.zeros(count, dtype=np.float32)
    base = np.zeros((count, 3), dtype=np.float32)
    sapphire, amethyst, teal = rgb("#2B43B0"), rgb("#6E3CC0"), rgb("#1C7FA6")
    for index, (vertices, depth) in enumerate(facets):
        pen.polygon([tuple(float(c) * samples for c in v) for v in vertices], fill=index)
        centroid = np.mean(vertices, axis=0)
        direction = centroid - centre
        angle = math.atan2(direction[1], direction[0])
        azimuth = angle + rng.normal(0, 0.3)
        tilt = (0.12 if depth == 0 else 0.22 + 0.08 * depth) + rng.normal(0, 0.07)
        normal = np.array([math.cos(azimuth) * math.sin(tilt), math.sin(azimuth) * math.sin(tilt), math.cos(tilt)])
        diffuse = max(float(normal @ light_dir), 0.0)
        reflected = 2 * normal[2] * normal - np.array([0, 0, 1.0])
        specular = max(float(reflected @ light_dir), 0.0) ** 12
        level[index] = 0.25 + 0.55 * diffuse ** 2 + 0.45 * specular + rng.normal(0, 0.06)
        if depth == 0:
            level[index] = 0.7 + rng.normal(0, 0.05)
        size = max(np.ptp(np.array(vertices)[:, 0]), np.ptp(np.array(vertices)[:, 1]), 1.0)
        turn = rng.random() * 2 * math.pi if depth else math.radians(60)
        slope[index] = ((0.35 + 0.3 * rng.random()) / size if depth else 0.6 / radii[0] / 2) * np.array(
            [math.cos(turn), math.sin(turn)])
        middle[index] = centroid
        hue = 0.5 + 0.5 * math.sin(angle * 2 + 0.6)
        colour = sapphire * (1 - hue) + amethyst * hue
        base[index] = colour * (1 - 0.35 * rng.random()) + teal * (0.3 * rng.random()) if depth else sapphire

    facet = np.asarray(ids, dtype=np.int32)
    x, y = grid(w, h, samples)
    shade = level[facet] + (x - middle[facet, 0]) * slope[facet, 0] + (y - middle[facet, 1]) * slope[facet, 1]
    image = base[facet] * np.clip(shade, 0.05, 1.6)[..., None]
    # the facets' edges catch a little light
    # (faintly inside the table, where they are only reflections)
    in_table = facet < len(table)
    edge = np.zeros((h, w), dtype=np.float32)
    edge[:, 1:] += (facet[:, 1:] != facet[:, :-1]) * np.where(in_table[:, 1:] & in_table[:, :-1], 0.3, 1.0)
    edge[1:, :] += (facet[1:, :] != facet[:-1, :]) * np.where(in_table[1:, :] & in_table[:-1, :], 0.3, 1.0)
    image = shrink(image, samples)
    edge = blur(shrink(np.minimum(edge, 1.0), samples), 0.9)
    image = image + rgb("#9DB4FF") * (0.5 * edge * (0.3 + np.mean(image, axis=-1)))[..., None]

    # glints where light catches a few vertices
    sparkle = np.zeros((HEIGHT, WIDTH), dtype=np.float32)
    x, y = grid(WIDTH, HEIGHT)
    for ring, vertex, size in ((1, 13, 1.0), (2, 10, 0.7), (3, 27, 0.8), (4, 4, 0.55)):
        vx, vy = rings[ring][vertex]
        if not (0 <= vx < WIDTH and 0 <= vy < HEIGHT):
            continue
        dx, dy = np.abs(x - vx), np.abs(y - vy)
        core = np.exp(-(dx * dx + dy * dy) / (40.0 * size))
        rays = np.exp(-dy / 1.4) * np.exp(-dx / (60.0 * size)) + np.exp(-dx / 1.4) * np.exp(-dy / (60.0 * size))
        sparkle += (core * 0.8 + rays * 0.4) * size
    image = image + rgb("#E4EAFF") * np.clip(sparkle, 0, 1)[..., None] * 0.75

    # darkness towards the edges keeps the list readable
    image = vignette(image, 0.65, (0.5, 0.42))
    save_jpeg(finish(image * 0.95, rng), path)


# ----------------------------------------------------------------

PICTURES = {
    "icon": ("app_icon.png", draw_icon),
    "road": ("road.jpg", draw_road),
    "trunk": ("trunk.jpg", draw_trunk),
    "bubble": ("bubble.jpg", draw_bubble),
    "gem": ("gem.jpg", draw_gem),
}


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "data",
                                                                "Icons")
    names = sys.argv[2:] or list(PICTURES)
    for name in names:
        file_name, draw = PICTURES[name]
        draw(os.path.join(folder, file_name))


if __name__ == "__main__":
    main()
