#!/usr/bin/env python3
"""Draws the window icon assets/kuv_icon.png: a 64 x 64 rounded tile of
shaded terrain with a blue stream running down its valley.

Run from anywhere: python3 scripts/assets/make_icon.py
"""

import math
import os
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import make_palettes  # noqa: E402
import terrain  # noqa: E402
from png import write_png  # noqa: E402

S = 64
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "kuv_icon.png")


def stream_x(y):
    """The valley floor's column at row y."""
    return 30 + 9 * math.sin(y / 11.0) + 0.12 * (y - 32)


def main():
    z = [0.0] * (S * S)
    for r in range(S):
        for c in range(S):
            valley = abs(c - stream_x(r)) / S
            z[r * S + c] = 0.45 * terrain.fbm(c / 28.0, r / 28.0, 5, octaves=4) + 0.9 * valley \
                + 0.3 * (1 - r / S)
    lo, hi = min(z), max(z)
    z = [(v - lo) / (hi - lo) for v in z]
    shade = terrain.hillshade([v * 60.0 for v in z], S, S, 1.0)
    ramp = make_palettes.high_relief()
    pixels = []
    radius = 11.0
    for r in range(S):
        for c in range(S):
            i = r * S + c
            tr, tg, tb = ramp[min(255, int(z[i] * 255))]
            light = 0.3 + 0.7 * shade[i]
            rgb = [tr * light, tg * light, tb * light]
            # The stream: a two-pixel blue line along the valley floor.
            d = abs(c + 0.5 - stream_x(r + 0.5))
            w = min(1.0, max(0.0, 1.6 - d))
            rgb = [a * (1 - w) + b * w for a, b in zip(rgb, (40, 110, 230))]
            # Rounded corners: coverage of the rounded square.
            dx = max(radius - (c + 0.5), (c + 0.5) - (S - radius), 0.0)
            dy = max(radius - (r + 0.5), (r + 0.5) - (S - radius), 0.0)
            alpha = min(1.0, max(0.0, radius + 0.5 - math.hypot(dx, dy)))
            # A dark rim frames the tile.
            rim = min(1.0, max(0.0, 1.5 - (radius - math.hypot(dx, dy)))) if (dx or dy) else 0.0
            edge = min(c, r, S - 1 - c, S - 1 - r)
            if edge < 1:
                rim = max(rim, 1.0)
            rgb = [a * (1 - 0.6 * rim) for a in rgb]
            pixels.append(tuple(int(round(min(255, max(0, v)))) for v in rgb)
                          + (int(round(alpha * 255)),))
    write_png(OUT, S, S, pixels)
    print("wrote %s" % os.path.normpath(OUT))


if __name__ == "__main__":
    main()
