#!/usr/bin/env python3
"""Draws assets/splash screen.gif: a shaded synthetic terrain, 650 x 280
pixels, with the program's name "KUV" in white block letters with a soft
shadow. The lower right corner, where the version label sits, is
darkened so that white text stays readable there.

The picture is a GIF with 256 colours: 24 elevation tints times 10 shade
levels, plus 16 greys for the letters. Tint and shade are dithered with
a 4 x 4 ordered matrix.

Run from anywhere: python3 scripts/assets/make_splash.py
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import make_palettes  # noqa: E402
import terrain  # noqa: E402
from gif import read_gif_indices, write_gif  # noqa: E402

W, H = 650, 280
TINTS, SHADES, GREYS = 24, 10, 16
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets",
                   "splash screen.gif")

BAYER4 = [0, 8, 2, 10, 12, 4, 14, 6, 3, 11, 1, 9, 15, 7, 13, 5]


def letter_polygons():
    """K, U and V as polygons in a box of height 1 (y downwards)."""
    k = [(0, 0), (0.2, 0), (0.2, 0.42), (0.56, 0), (0.8, 0), (0.38, 0.47), (0.82, 1),
         (0.57, 1), (0.25, 0.6), (0.2, 0.66), (0.2, 1), (0, 1)]
    u = [(0, 0), (0, 0.61)]
    cx, cy, ro, ri = 0.39, 0.61, 0.39, 0.19
    steps = 24
    for i in range(1, steps):
        t = math.pi * i / steps
        u.append((cx - ro * math.cos(t), cy + ro * math.sin(t)))
    u += [(0.78, 0.61), (0.78, 0), (0.58, 0), (0.58, 0.61)]
    for i in range(1, steps):
        t = math.pi * i / steps
        u.append((cx + ri * math.cos(t), cy + ri * math.sin(t)))
    u += [(0.2, 0.61), (0.2, 0)]
    v = [(0, 0), (0.22, 0), (0.43, 0.72), (0.64, 0), (0.86, 0), (0.54, 1), (0.32, 1)]
    return [(k, 0.82), (u, 0.78), (v, 0.86)]


def text_coverage(x0, y0, height, gap):
    """Coverage 0..1 per pixel of the word, by 8 sub-rows per pixel and
    exact horizontal span coverage."""
    polys = []
    x = x0
    for poly, width in letter_polygons():
        polys.append([(x + px * height, y0 + py * height) for px, py in poly])
        x += width * height + gap
    cov = [0.0] * (W * H)
    sub = 8
    for row in range(H):
        for s in range(sub):
            y = row + (s + 0.5) / sub
            for poly in polys:
                xs = []
                n = len(poly)
                for i in range(n):
                    ax, ay = poly[i]
                    bx, by = poly[(i + 1) % n]
                    if (ay <= y < by) or (by <= y < ay):
                        xs.append(ax + (y - ay) * (bx - ax) / (by - ay))
                xs.sort()
                for a, b in zip(xs[0::2], xs[1::2]):
                    a = max(a, 0.0)
                    b = min(b, float(W))
                    c = int(a)
                    while c < b and c < W:
                        lo = max(a, c)
                        hi = min(b, c + 1)
                        if hi > lo:
                            cov[row * W + c] += (hi - lo) / sub
                        c += 1
    return [min(1.0, v) for v in cov]


def blur(values, radius):
    """Box blur, horizontal then vertical."""
    out = values[:]
    for _ in range(2):
        tmp = [0.0] * (W * H)
        for r in range(H):
            for c in range(W):
                s = 0.0
                n = 0
                for d in range(-radius, radius + 1):
                    cc = c + d
                    if 0 <= cc < W:
                        s += out[r * W + cc]
                        n += 1
                tmp[r * W + c] = s / n
        res = [0.0] * (W * H)
        for r in range(H):
            for c in range(W):
                s = 0.0
                n = 0
                for d in range(-radius, radius + 1):
                    rr = r + d
                    if 0 <= rr < H:
                        s += tmp[rr * W + c]
                        n += 1
                res[r * W + c] = s / n
        out = res
    return out


def smoothstep(e0, e1, x):
    t = min(max((x - e0) / (e1 - e0), 0.0), 1.0)
    return t * t * (3 - 2 * t)


def main():
    # Terrain: fractal noise with ridges, rising towards the right.
    z = [0.0] * (W * H)
    for r in range(H):
        for c in range(W):
            x, y = c / 170.0, r / 170.0
            base = terrain.fbm(x, y, 11, octaves=6, gain=0.42)
            ridge = 1.0 - abs(2.0 * terrain.fbm(x * 0.8 + 3.1, y * 0.8 + 7.7, 23, octaves=5, gain=0.4) - 1.0)
            z[r * W + c] = 0.55 * base + 0.45 * ridge * ridge + 0.25 * (c / W)
    lo, hi = min(z), max(z)
    z = [(v - lo) / (hi - lo) for v in z]
    shade = terrain.hillshade([v * 700.0 for v in z], W, H, 10.0)

    cov = text_coverage(48, 58, 128, 20)
    shadow = blur([0.0] * (6 * W + 6) + cov[:W * H - 6 * W - 6], 3)

    ramp = make_palettes.high_relief()
    tints = [ramp[int(round(i * 255 / (TINTS - 1)))] for i in range(TINTS)]
    levels = [0.12 + 0.88 * j / (SHADES - 1) for j in range(SHADES)]
    palette = []
    for t in tints:
        for s in levels:
            palette.append(tuple(int(round(ch * s)) for ch in t))
    grey_base = len(palette)
    for g in range(GREYS):
        v = int(round(255 * g / (GREYS - 1)))
        palette.append((v, v, v))

    indices = [0] * (W * H)
    for r in range(H):
        for c in range(W):
            i = r * W + c
            d = (BAYER4[(r & 3) * 4 + (c & 3)] + 0.5) / 16.0
            # Light: hillshade with some ambient light, darkened under the
            # letters' shadow and towards the lower right corner.
            light = 0.25 + 0.75 * shade[i]
            light *= 1.0 - 0.75 * shadow[i]
            corner = smoothstep(430, 560, c) * smoothstep(140, 200, r)
            light *= 1.0 - 0.55 * corner
            light *= 1.0 - 0.25 * smoothstep(200, 280, r)
            ti = min(TINTS - 1, int(z[i] * (TINTS - 1) + d))
            s = (light - levels[0]) / (levels[-1] - levels[0]) * (SHADES - 1)
            si = min(SHADES - 1, max(0, int(s + d)))
            index = ti * SHADES + si
            a = cov[i]
            if a > 0.0:
                # Letters: white, edges blended towards the terrain's grey.
                tr, tg, tb = palette[index]
                lum = 0.3 * tr + 0.59 * tg + 0.11 * tb
                v = a * 255 + (1 - a) * lum
                if a > 0.5 or v > lum + 40:
                    index = grey_base + min(GREYS - 1, int(v / 255 * (GREYS - 1) + d))
            indices[i] = index

    write_gif(OUT, W, H, palette, indices)
    w, h, pal, back = read_gif_indices(OUT)
    assert (w, h) == (W, H) and back == indices, "GIF round trip failed"
    print("wrote %s (%d x %d)" % (os.path.normpath(OUT), W, H))


if __name__ == "__main__":
    main()
