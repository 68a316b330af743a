#!/usr/bin/env python3
"""Makes the sample DEM assets/Samples/sample_dem.dep (header) and
sample_dem.kuv (data): a synthetic catchment of 320 x 260 cells of 10 m.

The terrain has a main valley draining to the southern edge with two
tributaries, rough hillslopes between them, and the features that DEM
conditioning tools deal with:
- single-cell pits,
- a closed bowl-shaped depression on a hillslope,
- a depression with a flat floor (a dry lake bed),
- a flat-topped plateau,
- a flat stretch of valley floor that drains at its lower end.
Elevations are rounded to centimetres, so flats are exactly flat.

The header has nine CR LF lines in the TAB style; the data file holds
rows x cols little-endian 32-bit floats, the north row first.

Run from anywhere: python3 scripts/assets/make_sample_dem.py
"""

import heapq
import math
import os
import random
import struct
import sys

sys.dont_write_bytecode = True  # keep the source folder free of caches
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import terrain  # noqa: E402

COLS, ROWS, CELL = 320, 260, 10.0
WEST, SOUTH = 500000.0, 4400000.0
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "Samples")


def meander(points, wiggle, seed):
    """Densifies a polyline (col, row) and adds a smooth sideways wiggle."""
    out = []
    for (ax, ay), (bx, by) in zip(points, points[1:]):
        n = max(2, int(math.hypot(bx - ax, by - ay) / 3))
        for i in range(n):
            t = i / n
            x, y = ax + (bx - ax) * t, ay + (by - ay) * t
            nx, ny = -(by - ay), bx - ax
            ln = math.hypot(nx, ny)
            off = wiggle * (terrain.value_noise(len(out) / 9.0, 0.5, seed) - 0.5) * 2
            out.append((x + nx / ln * off, y + ny / ln * off))
    out.append(points[-1])
    return out


def with_elevations(line, top, bottom):
    """Pairs each vertex with an elevation falling linearly along the line."""
    lengths = [0.0]
    for (ax, ay), (bx, by) in zip(line, line[1:]):
        lengths.append(lengths[-1] + math.hypot(bx - ax, by - ay))
    total = lengths[-1]
    return [(x, y, top + (bottom - top) * s / total) for (x, y), s in zip(line, lengths)]


def rise(d):
    """Height of the land above a channel at distance d (cells)."""
    # Steeper at every distance than the channels fall, so each valley
    # stays visible up to its head.
    return 45.0 * (1.0 - math.exp(-d / 12.0)) + 1.1 * d


def nearest_on(channel, x, y, height=None):
    """Over the channel's segments, the lowest channel elevation plus
    height(distance): (distance, elevation + height) of the winner. Taking
    the minimum per segment keeps the surface continuous. Without height,
    the nearest point: (distance, channel elevation there)."""
    best = (1e30, 0.0, 1e30)
    for (ax, ay, az), (bx, by, bz) in zip(channel, channel[1:]):
        dx, dy = bx - ax, by - ay
        l2 = dx * dx + dy * dy
        t = 0.0 if l2 == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / l2))
        px, py = ax + dx * t, ay + dy * t
        d = math.hypot(x - px, y - py)
        e = az + (bz - az) * t
        key = d if height is None else e + height(d)
        if key < best[2]:
            best = (d, e if height is None else key, key)
    return best[0], best[1]


def depressed_cells(z):
    """Cells below their spill level (priority flood from the edge)."""
    filled = z[:]
    seen = [False] * (ROWS * COLS)
    heap = []
    for r in range(ROWS):
        for c in range(COLS):
            if r in (0, ROWS - 1) or c in (0, COLS - 1):
                seen[r * COLS + c] = True
                heapq.heappush(heap, (z[r * COLS + c], r, c))
    while heap:
        h, r, c = heapq.heappop(heap)
        for dr in (-1, 0, 1):
            for dc in (-1, 0, 1):
                rr, cc = r + dr, c + dc
                if 0 <= rr < ROWS and 0 <= cc < COLS and not seen[rr * COLS + cc]:
                    seen[rr * COLS + cc] = True
                    filled[rr * COLS + cc] = max(z[rr * COLS + cc], h)
                    heapq.heappush(heap, (filled[rr * COLS + cc], rr, cc))
    return sum(1 for a, b in zip(z, filled) if b > a)


def fmt_single(v):
    return "%.7g" % v


def fmt_double(v):
    return "%.15g" % v


def main():
    main_line = meander([(20, 30), (70, 90), (150, 140), (205, 205), (250, ROWS - 1)], 6, 3)
    trib_a = meander([(305, 25), (260, 80), (185, 150)], 5, 7)
    trib_b = meander([(35, 235), (120, 225), (205, 208)], 4, 9)
    main_ch = with_elevations(main_line, 520.0, 300.0)
    _, join_a = nearest_on(main_ch, 185, 150)
    _, join_b = nearest_on(main_ch, 205, 208)
    channels = [main_ch, with_elevations(trib_a, 560.0, join_a),
                with_elevations(trib_b, 470.0, join_b)]

    z = [0.0] * (ROWS * COLS)
    for r in range(ROWS):
        for c in range(COLS):
            # Each valley raises the land with distance from its channel;
            # the lowest of them holds, so divides form where they meet.
            best, best_d = 1e30, 0.0
            for ch in channels:
                d, h = nearest_on(ch, c, r, rise)
                if h < best:
                    best, best_d = h, d
            rough = 45.0 * (terrain.fbm(c / 40.0, r / 40.0, 31, octaves=5) - 0.5)
            z[r * COLS + c] = best + rough * min(1.0, best_d / 18.0)

    def bump(cx, cy, radius, height):
        for r in range(max(0, cy - 3 * radius), min(ROWS, cy + 3 * radius)):
            for c in range(max(0, cx - 3 * radius), min(COLS, cx + 3 * radius)):
                q = ((c - cx) ** 2 + (r - cy) ** 2) / float(radius * radius)
                z[r * COLS + c] += height * math.exp(-q)

    # A closed bowl on the western hillslope.
    bump(60, 150, 7, -14.0)
    # A depression with a flat floor north-east of the main valley.
    bump(250, 150, 9, -20.0)
    floor = z[150 * COLS + 250] + 7.0
    for r in range(130, 171):
        for c in range(230, 271):
            if (c - 250) ** 2 + (r - 150) ** 2 <= 14 ** 2:
                if z[r * COLS + c] < floor:
                    z[r * COLS + c] = floor
    # A plateau with a flat top in the north.
    bump(140, 40, 16, 40.0)
    top = z[40 * COLS + 140] - 14.0
    for r in range(10, 71):
        for c in range(110, 171):
            if (c - 140) ** 2 + (r - 40) ** 2 <= 16 ** 2:
                z[r * COLS + c] = min(z[r * COLS + c], top)
    # A flat stretch of the main valley floor.
    pts = [p for p in main_ch if 150 <= p[1] <= 180]
    level = min(p[2] for p in pts)
    for r in range(ROWS):
        for c in range(COLS):
            d, e = nearest_on(pts, c, r) if len(pts) > 1 else (1e30, 0)
            if d <= 1.6 and z[r * COLS + c] >= level:
                z[r * COLS + c] = level

    # Centimetre precision, so that flats are exact.
    z = [round(v * 100.0) / 100.0 for v in z]

    # Single-cell pits.
    rng = random.Random(20240611)
    for _ in range(8):
        r = rng.randrange(5, ROWS - 5)
        c = rng.randrange(5, COLS - 5)
        low = min(z[(r + dr) * COLS + c + dc] for dr in (-1, 0, 1) for dc in (-1, 0, 1)
                  if dr or dc)
        z[r * COLS + c] = round((low - 1.5) * 100.0) / 100.0

    floats = struct.unpack("<%df" % len(z), struct.pack("<%df" % len(z), *z))
    pits = depressed_cells(list(floats))
    assert pits > 50, "the sample should hold depressions"

    os.makedirs(OUT, exist_ok=True)
    header = [
        "min:\t" + fmt_single(min(floats)),
        "max:\t" + fmt_single(max(floats)),
        "north:\t" + fmt_double(SOUTH + ROWS * CELL),
        "south:\t" + fmt_double(SOUTH),
        "east:\t" + fmt_double(WEST + COLS * CELL),
        "west:\t" + fmt_double(WEST),
        "cols:\t%d" % COLS,
        "rows:\t%d" % ROWS,
        "data type:\tfloat",
    ]
    with open(os.path.join(OUT, "sample_dem.dep"), "wb") as f:
        f.write(("\r\n".join(header) + "\r\n").encode("ascii"))
    with open(os.path.join(OUT, "sample_dem.kuv"), "wb") as f:
        f.write(struct.pack("<%df" % len(z), *z))
    print("wrote sample_dem (%d x %d, %d cells below their spill level)" % (COLS, ROWS, pits))


if __name__ == "__main__":
    main()
