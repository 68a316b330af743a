#!/usr/bin/env python3
"""Writes the palettes the program ships into assets/palettes/.

Each palette is a .plt text file of 256 lines, one colour a line:
red TAB green TAB blue, plain whole numbers 0..255, every line ended by
CR LF. Ramps are built by linear interpolation between key colours placed
along the index range; class palettes list distinct colours.

Run from anywhere: python3 scripts/assets/make_palettes.py
"""

import colorsys
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "..", "assets", "palettes")
N = 256


def ramp(keys, n=N):
    """keys: list of (position 0..1, (r, g, b)); returns n colours."""
    out = []
    for i in range(n):
        t = i / (n - 1)
        for k in range(len(keys) - 1):
            p0, c0 = keys[k]
            p1, c1 = keys[k + 1]
            if t <= p1 or k == len(keys) - 2:
                f = 0.0 if p1 == p0 else (t - p0) / (p1 - p0)
                f = min(max(f, 0.0), 1.0)
                out.append(tuple(int(round(a + (b - a) * f)) for a, b in zip(c0, c1)))
                break
    return out


def even(keys):
    """Key colours spread evenly over the range."""
    m = len(keys) - 1
    return ramp([(i / m, c) for i, c in enumerate(keys)])


def high_relief():
    # Hypsometric tints: lowland greens through yellow and tan to brown,
    # rock grey and snow white.
    return ramp([
        (0.00, (30, 100, 50)),
        (0.15, (60, 140, 60)),
        (0.30, (140, 180, 80)),
        (0.45, (230, 220, 120)),
        (0.60, (210, 160, 90)),
        (0.75, (150, 95, 60)),
        (0.88, (150, 140, 135)),
        (1.00, (255, 255, 255)),
    ])


def mono_black():
    return [(0, 0, 0)] * N


def earthtones():
    return even([
        (62, 44, 28), (110, 80, 45), (160, 125, 70), (196, 170, 110),
        (150, 160, 90), (95, 125, 70), (60, 90, 55),
    ])


def atlas_relief():
    # Atlas colours: green lowlands, yellow and orange uplands, red-brown
    # mountains, pale summits.
    return ramp([
        (0.00, (0, 120, 60)),
        (0.18, (100, 170, 70)),
        (0.35, (235, 230, 110)),
        (0.52, (240, 170, 60)),
        (0.68, (200, 100, 40)),
        (0.82, (140, 60, 40)),
        (0.93, (170, 140, 150)),
        (1.00, (245, 240, 245)),
    ])


def quant():
    # Quantitative rainbow: dark blue, cyan, green, yellow, red.
    return even([
        (20, 20, 140), (0, 110, 230), (0, 200, 220), (40, 190, 60),
        (240, 230, 40), (245, 130, 20), (200, 20, 20),
    ])


def light_quant():
    # The same sequence of hues, lightened towards white.
    return [tuple(int(round(c + (255 - c) * 0.45)) for c in rgb) for rgb in quant()]


def grey():
    return [(i, i, i) for i in range(N)]


def blueyellow():
    return even([(10, 30, 120), (40, 110, 200), (170, 200, 210), (230, 210, 90), (170, 120, 0)])


def blue_white_red():
    return even([(0, 40, 150), (70, 130, 220), (255, 255, 255), (230, 90, 70), (150, 10, 20)])


def qual():
    # Classes: twelve clearly different colours, repeated in lighter and
    # darker variants so that neighbouring class numbers stay distinct.
    base = [
        (228, 26, 28), (55, 126, 184), (77, 175, 74), (152, 78, 163),
        (255, 127, 0), (255, 255, 51), (166, 86, 40), (247, 129, 191),
        (0, 190, 190), (120, 120, 120), (140, 200, 60), (30, 30, 160),
    ]
    variants = [1.0, 0.65, 1.35, 0.8, 1.2]
    out = []
    i = 0
    while len(out) < N:
        r, g, b = base[i % len(base)]
        f = variants[(i // len(base)) % len(variants)]
        if f <= 1.0:
            c = (r * f, g * f, b * f)
        else:
            w = f - 1.0
            c = (r + (255 - r) * w, g + (255 - g) * w, b + (255 - b) * w)
        out.append(tuple(min(255, int(round(v))) for v in c))
        i += 1
    return out


def bw():
    # Zero black, everything else white: masks and binary images show as
    # black background and white features, scaled or not.
    return [(0, 0, 0)] + [(255, 255, 255)] * (N - 1)


def rgb():
    # Legend colours for packed-colour images: a hue circle.
    out = []
    for i in range(N):
        r, g, b = colorsys.hsv_to_rgb(i / N, 1.0, 1.0)
        out.append((int(round(r * 255)), int(round(g * 255)), int(round(b * 255))))
    return out


PALETTES = {
    "high_relief": high_relief,
    "mono_black": mono_black,
    "earthtones": earthtones,
    "atlas_relief": atlas_relief,
    "quant": quant,
    "light quant": light_quant,
    "grey": grey,
    "blueyellow": blueyellow,
    "blue_white_red": blue_white_red,
    "qual": qual,
    "bw": bw,
    "rgb": rgb,
}


def write_palette(path, colours):
    assert len(colours) == N
    lines = []
    for c in colours:
        assert all(0 <= v <= 255 for v in c), c
        lines.append("%d\t%d\t%d\r\n" % c)
    with open(path, "wb") as f:
        f.write("".join(lines).encode("ascii"))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, make in PALETTES.items():
        write_palette(os.path.join(OUT, name + ".plt"), make())
    print("wrote %d palettes into %s" % (len(PALETTES), os.path.normpath(OUT)))


if __name__ == "__main__":
    main()
