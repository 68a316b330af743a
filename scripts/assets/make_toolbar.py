#!/usr/bin/env python3
"""Draws the toolbar pictures into assets/toolbar/.

Each hover button gets three 24 x 22 pictures: <name>_normal.png (the icon on
the strip's own background), <name>_hover.png (the icon in a raised frame)
and <name>_pressed.png (the icon one pixel lower right in a sunken frame).
The measure toggle gets distance_off.png and distance_on.png, the separators
sep.png (12 x 22) and the grip grip.png (13 x 22).

Pure Python (zlib and struct only), so it runs anywhere:
    python3 scripts/assets/make_toolbar.py [output folder]
"""

import os
import struct
import sys
import zlib

W, H = 24, 22

# Colours (r, g, b, a).
CLEAR = (0, 0, 0, 0)
INK = (40, 40, 40, 255)
WHITE = (255, 255, 255, 255)
PAPER = (252, 252, 248, 255)
GREY = (128, 128, 128, 255)
MIDGREY = (170, 170, 170, 255)
LIGHTGREY = (215, 215, 215, 255)
YELLOW = (246, 206, 82, 255)
DARKYELLOW = (190, 146, 40, 255)
BLUE = (36, 92, 204, 255)
LIGHTBLUE = (130, 178, 240, 255)
PALEBLUE = (196, 222, 250, 255)
GREEN = (52, 150, 64, 255)
LIGHTGREEN = (150, 210, 120, 255)
BROWN = (150, 98, 48, 255)
TAN = (226, 196, 150, 255)
RED = (210, 52, 40, 255)
ORANGE = (240, 140, 40, 255)
PURPLE = (140, 80, 180, 255)
SKY = (150, 200, 245, 255)
PRESSED_SHADE = (0, 0, 0, 28)


class Canvas:
    def __init__(self, w=W, h=H):
        self.w, self.h = w, h
        self.p = [[CLEAR] * w for _ in range(h)]

    def px(self, x, y, c):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.p[y][x] = c

    def fill(self, x0, y0, x1, y1, c):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.px(x, y, c)

    def rect(self, x0, y0, x1, y1, c):
        for x in range(x0, x1 + 1):
            self.px(x, y0, c)
            self.px(x, y1, c)
        for y in range(y0, y1 + 1):
            self.px(x0, y, c)
            self.px(x1, y, c)

    def line(self, x0, y0, x1, y1, c, width=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx = 1 if x0 < x1 else -1
        sy = 1 if y0 < y1 else -1
        err = dx + dy
        while True:
            for k in range(width):
                if dx >= -dy:
                    self.px(x0, y0 + k, c)
                else:
                    self.px(x0 + k, y0, c)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def disc(self, cx, cy, r, c):
        for y in range(cy - r, cy + r + 1):
            for x in range(cx - r, cx + r + 1):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r + r:
                    self.px(x, y, c)

    def ring(self, cx, cy, r, c):
        for y in range(cy - r - 1, cy + r + 2):
            for x in range(cx - r - 1, cx + r + 2):
                d = (x - cx) ** 2 + (y - cy) ** 2
                if r * r - r <= d <= r * r + r:
                    self.px(x, y, c)

    def polygon(self, points, c, outline=None):
        ys = [p[1] for p in points]
        for y in range(min(ys), max(ys) + 1):
            xs = []
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                if y0 == y1:
                    continue
                if min(y0, y1) <= y < max(y0, y1):
                    xs.append(x0 + (y - y0) * (x1 - x0) / (y1 - y0))
            xs.sort()
            for a, b in zip(xs[0::2], xs[1::2]):
                for x in range(int(round(a)), int(round(b)) + 1):
                    self.px(x, y, c)
        if outline:
            n = len(points)
            for i in range(n):
                (x0, y0), (x1, y1) = points[i], points[(i + 1) % n]
                self.line(x0, y0, x1, y1, outline)

    def paste(self, other, dx=0, dy=0):
        for y in range(other.h):
            for x in range(other.w):
                c = other.p[y][x]
                if c[3]:
                    self.px(x + dx, y + dy, c)

    def shade(self, c):
        """Blends a translucent colour over every pixel."""
        for y in range(self.h):
            for x in range(self.w):
                base = self.p[y][x]
                if base[3] == 0:
                    self.p[y][x] = c
                else:
                    a = c[3] / 255.0
                    self.p[y][x] = tuple(int(base[i] * (1 - a) + c[i] * a) for i in range(3)) + (255,)

    def png(self, path):
        raw = b"".join(b"\x00" + b"".join(bytes(c) for c in row) for row in self.p)

        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

        data = b"\x89PNG\r\n\x1a\n"
        data += chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0))
        data += chunk(b"IDAT", zlib.compress(raw, 9))
        data += chunk(b"IEND", b"")
        with open(path, "wb") as f:
            f.write(data)


# ---- Icons (drawn within x 2..21, y 1..20) ----

def icon_wd(c):
    # A folder with a green tick: the working folder.
    c.fill(3, 4, 9, 5, DARKYELLOW)
    c.fill(3, 6, 19, 17, YELLOW)
    c.rect(3, 6, 19, 17, INK)
    c.line(3, 4, 9, 4, INK)
    c.line(3, 4, 3, 6, INK)
    c.line(9, 4, 10, 6, INK)
    c.line(4, 8, 18, 8, DARKYELLOW)
    c.line(11, 13, 13, 15, GREEN, 2)
    c.line(13, 15, 18, 10, GREEN, 2)


def page(c, x0, y0, x1, y1):
    c.fill(x0, y0, x1, y1, PAPER)
    c.rect(x0, y0, x1, y1, GREY)
    # folded corner
    for k in range(4):
        c.px(x1 - k, y0, CLEAR)
        c.line(x1 - 3, y0 + k, x1 - 3 + k, y0 + k, CLEAR)
    c.line(x1 - 3, y0, x1 - 3, y0 + 3, GREY)
    c.line(x1 - 3, y0 + 3, x1, y0 + 3, GREY)
    c.line(x1 - 3, y0, x1, y0 + 3, GREY)


def icon_fileatt(c):
    page(c, 4, 1, 15, 19)
    for y in (6, 9, 12):
        c.line(6, y, 13, y, MIDGREY)
    c.disc(16, 15, 5, BLUE)
    c.fill(16, 11, 16, 12, WHITE)
    c.fill(16, 14, 16, 18, WHITE)
    c.px(15, 14, WHITE)
    c.px(15, 18, WHITE)
    c.px(17, 18, WHITE)


def icon_text(c):
    page(c, 3, 1, 15, 19)
    for y in (5, 8, 11, 14, 17):
        c.line(5, y, 12 if y < 14 else 9, y, GREY)
    # a pencil across the lower right
    c.line(11, 18, 20, 9, INK)
    c.line(12, 19, 21, 10, INK)
    c.line(12, 18, 20, 10, YELLOW)
    c.line(13, 18, 21, 10, YELLOW)
    c.px(11, 19, INK)
    c.px(20, 8, RED)
    c.px(21, 9, RED)
    c.px(22, 10, RED)


def icon_ie(c):
    # Two arrows, one in, one out.
    c.fill(3, 5, 14, 7, BLUE)
    c.polygon([(14, 2), (20, 6), (14, 10)], BLUE)
    c.fill(9, 14, 20, 16, GREEN)
    c.polygon([(9, 11), (3, 15), (9, 19)], GREEN)


def icon_palette(c):
    c.polygon([(4, 8), (8, 3), (15, 2), (20, 5), (21, 11), (18, 17), (11, 19), (5, 17), (3, 13)],
              TAN, INK)
    c.disc(15, 15, 1, CLEAR)
    c.ring(15, 15, 1, BROWN)
    c.disc(8, 7, 1, RED)
    c.disc(13, 5, 1, YELLOW)
    c.disc(18, 8, 1, GREEN)
    c.disc(7, 13, 1, BLUE)
    c.disc(10, 16, 1, PURPLE)


def icon_print(c):
    c.fill(6, 2, 17, 8, PAPER)
    c.rect(6, 2, 17, 8, GREY)
    c.fill(2, 8, 21, 15, LIGHTGREY)
    c.rect(2, 8, 21, 15, INK)
    c.line(3, 9, 20, 9, WHITE)
    c.fill(6, 13, 17, 19, PAPER)
    c.rect(6, 13, 17, 19, GREY)
    c.line(8, 16, 15, 16, MIDGREY)
    c.px(18, 11, GREEN)
    c.px(19, 11, GREEN)


def icon_display(c):
    # A framed picture of a mountain under the sun.
    c.fill(3, 3, 20, 18, SKY)
    c.disc(16, 7, 2, YELLOW)
    c.polygon([(3, 17), (9, 8), (13, 13), (16, 11), (20, 16), (20, 17)], GREEN)
    c.polygon([(8, 10), (9, 8), (10, 10)], WHITE)
    c.rect(3, 3, 20, 18, INK)
    c.rect(2, 2, 21, 19, BROWN)


def icon_reclass(c):
    cols = [[RED, YELLOW, BLUE], [GREEN, RED, ORANGE], [BLUE, PURPLE, GREEN]]
    for r in range(3):
        for k in range(3):
            c.fill(2 + 3 * k, 6 + 3 * r, 4 + 3 * k, 8 + 3 * r, cols[r][k])
    c.rect(1, 5, 11, 15, INK)
    c.polygon([(12, 8), (14, 10), (12, 12)], INK)
    two = [[LIGHTBLUE, LIGHTBLUE, BROWN], [LIGHTBLUE, BROWN, BROWN], [BROWN, BROWN, BROWN]]
    for r in range(3):
        for k in range(3):
            c.fill(13 + 3 * k - 0, 6 + 3 * r, 15 + 3 * k, 8 + 3 * r, two[r][k])
    c.fill(13, 6, 13, 14, CLEAR)
    c.rect(13, 5, 22, 15, INK)


def icon_calc(c):
    c.fill(5, 1, 18, 20, MIDGREY)
    c.rect(5, 1, 18, 20, INK)
    c.fill(7, 3, 16, 6, (190, 230, 190, 255))
    c.rect(7, 3, 16, 6, GREY)
    c.line(13, 5, 15, 5, INK)
    for r in range(4):
        for k in range(3):
            colour = ORANGE if (k == 2 and r == 3) else WHITE
            c.fill(7 + 3 * k, 8 + 3 * r, 8 + 3 * k, 9 + 3 * r, colour)


def icon_spread(c):
    c.disc(11, 10, 9, (255, 236, 170, 255))
    c.ring(11, 10, 9, ORANGE)
    c.disc(11, 10, 6, (255, 210, 120, 255))
    c.ring(11, 10, 6, ORANGE)
    c.disc(11, 10, 3, (250, 170, 80, 255))
    c.ring(11, 10, 3, RED)
    c.disc(11, 10, 1, RED)


def icon_clump(c):
    pattern = ["AABBCC", "AABBCC", "DDDBCC", "DDEEEF", "GDEEFF", "GGGEFF"]
    colours = {"A": RED, "B": YELLOW, "C": BLUE, "D": GREEN, "E": PURPLE, "F": ORANGE,
               "G": LIGHTBLUE}
    for r, line in enumerate(pattern):
        for k, ch in enumerate(line):
            c.fill(3 + 3 * k, 2 + 3 * r, 5 + 3 * k, 4 + 3 * r, colours[ch])
    c.rect(2, 1, 21, 20, INK)


def icon_area(c):
    shape = [(3, 8), (8, 3), (16, 4), (20, 9), (18, 17), (9, 19), (4, 15)]
    c.polygon(shape, LIGHTGREEN)
    for k in range(-20, 24, 4):
        c.line(k, 20, k + 19, 1, GREEN)
    # clear the hatching outside the shape
    inside = Canvas()
    inside.polygon(shape, WHITE)
    for y in range(H):
        for x in range(W):
            if inside.p[y][x][3] == 0:
                c.p[y][x] = CLEAR
    n = len(shape)
    for i in range(n):
        (x0, y0), (x1, y1) = shape[i], shape[(i + 1) % n]
        c.line(x0, y0, x1, y1, INK)


def icon_filter(c):
    for r in range(3):
        for k in range(3):
            colour = BLUE if (r == 1 and k == 1) else PALEBLUE
            c.fill(4 + 5 * k, 3 + 5 * r, 8 + 5 * k, 7 + 5 * r, colour)
    for k in range(4):
        c.line(3 + 5 * k, 2, 3 + 5 * k, 18, INK)
        c.line(3, 2 + 5 * k, 18, 2 + 5 * k, INK)


def icon_slope(c):
    c.polygon([(2, 18), (21, 18), (21, 4)], TAN)
    c.polygon([(2, 18), (21, 4), (21, 7), (6, 18)], GREEN)
    c.line(2, 18, 21, 4, INK)
    c.line(2, 18, 21, 18, INK)
    c.line(21, 4, 21, 18, INK)
    # the slope angle
    for (x, y) in [(8, 18), (8, 17), (8, 16), (7, 15), (7, 14)]:
        c.px(x, y, RED)


def icon_ca(c):
    # A catchment: its area drains along converging lines to one outlet.
    basin = [(3, 4), (8, 1), (15, 1), (21, 5), (20, 12), (14, 19), (9, 19), (3, 12)]
    c.polygon(basin, PALEBLUE)
    n = len(basin)
    for i in range(n):
        (x0, y0), (x1, y1) = basin[i], basin[(i + 1) % n]
        c.line(x0, y0, x1, y1, GREY)
    c.line(6, 4, 10, 10, BLUE)
    c.line(16, 3, 12, 10, BLUE)
    c.line(18, 9, 12, 13, BLUE)
    c.line(5, 11, 11, 13, BLUE)
    c.line(11, 10, 11, 16, BLUE, 2)
    c.disc(11, 18, 2, RED)


def icon_watershed(c):
    c.polygon([(2, 3), (10, 2), (12, 10), (3, 12)], LIGHTGREEN)
    c.polygon([(10, 2), (21, 3), (20, 11), (12, 10)], TAN)
    c.polygon([(3, 12), (12, 10), (20, 11), (19, 19), (4, 19)], PALEBLUE)
    for a, b in [((2, 3), (10, 2)), ((10, 2), (21, 3)), ((21, 3), (20, 11)), ((20, 11), (19, 19)),
                 ((19, 19), (4, 19)), ((4, 19), (3, 12)), ((3, 12), (2, 3)), ((10, 2), (12, 10)),
                 ((3, 12), (12, 10)), ((12, 10), (20, 11))]:
        c.line(a[0], a[1], b[0], b[1], INK)
    c.line(12, 11, 12, 18, BLUE)
    c.line(7, 14, 12, 17, BLUE)


def icon_sta(c):
    # A water drop.
    c.polygon([(11, 1), (12, 1), (17, 10), (6, 10)], BLUE)
    c.disc(11, 13, 6, BLUE)
    c.line(11, 1, 6, 10, INK)
    c.line(12, 1, 17, 10, INK)
    for y in range(H):
        for x in range(W):
            d = (x - 11) ** 2 + (y - 13) ** 2
            if y >= 11 and 36 - 6 < d <= 42 + 6 and d > 36 + 0:
                c.px(x, y, INK)
    c.line(8, 11, 8, 14, LIGHTBLUE)
    c.line(9, 9, 9, 10, LIGHTBLUE)
    c.px(9, 16, WHITE)


def icon_landform(c):
    profile = [(2, 14), (5, 9), (8, 6), (11, 9), (13, 15), (16, 11), (19, 7), (21, 10)]
    heights = {}
    for (x0, y0), (x1, y1) in zip(profile, profile[1:]):
        for x in range(x0, x1 + 1):
            heights[x] = y0 + (y1 - y0) * (x - x0) / float(x1 - x0)
    for x in range(2, 22):
        top = int(round(heights[x]))
        for y in range(top, 19):
            colour = BROWN if y < 9 else (GREEN if y < 13 else (LIGHTGREEN if y < 16 else LIGHTBLUE))
            c.px(x, y, colour)
    for (x0, y0), (x1, y1) in zip(profile, profile[1:]):
        c.line(x0, y0, x1, y1, INK)
    c.line(2, 19, 21, 19, INK)


def icon_streamorder(c):
    c.line(3, 2, 7, 7, LIGHTBLUE)
    c.line(10, 1, 7, 7, LIGHTBLUE)
    c.line(20, 2, 15, 9, LIGHTBLUE)
    c.line(14, 2, 15, 9, LIGHTBLUE)
    c.line(7, 7, 11, 13, BLUE, 2)
    c.line(15, 9, 12, 13, BLUE, 2)
    c.fill(11, 13, 13, 20, (20, 60, 150, 255))


def icon_distance(c):
    c.polygon([(2, 14), (16, 2), (21, 7), (7, 19)], YELLOW, INK)
    for k in range(7):
        x = 4 + 2 * k
        y = 13 - int(round(1.7 * k))
        c.line(x, y, x + (2 if k % 2 == 0 else 1), y + (2 if k % 2 == 0 else 1), INK)


ICONS = {
    "wd": icon_wd,
    "fileatt": icon_fileatt,
    "text": icon_text,
    "ie": icon_ie,
    "palette": icon_palette,
    "print": icon_print,
    "display": icon_display,
    "reclass": icon_reclass,
    "calc": icon_calc,
    "spread": icon_spread,
    "clump": icon_clump,
    "area": icon_area,
    "filter": icon_filter,
    "slope": icon_slope,
    "ca": icon_ca,
    "watershed": icon_watershed,
    "sta": icon_sta,
    "landform": icon_landform,
    "streamorder": icon_streamorder,
}


def raised(c):
    c.line(0, 0, W - 1, 0, WHITE)
    c.line(0, 0, 0, H - 1, WHITE)
    c.line(0, H - 1, W - 1, H - 1, GREY)
    c.line(W - 1, 0, W - 1, H - 1, GREY)


def sunken(c):
    c.line(0, 0, W - 1, 0, GREY)
    c.line(0, 0, 0, H - 1, GREY)
    c.line(0, H - 1, W - 1, H - 1, WHITE)
    c.line(W - 1, 0, W - 1, H - 1, WHITE)


def states(draw):
    icon = Canvas()
    draw(icon)
    normal = Canvas()
    normal.paste(icon)
    hover = Canvas()
    hover.paste(icon)
    raised(hover)
    pressed = Canvas()
    pressed.shade(PRESSED_SHADE)
    pressed.paste(icon, 1, 1)
    sunken(pressed)
    return normal, hover, pressed


def separator():
    c = Canvas(12, H)
    c.line(5, 2, 5, H - 3, GREY)
    c.line(6, 2, 6, H - 3, WHITE)
    return c


def grip():
    c = Canvas(13, H)
    for x in (4, 8):
        c.line(x, 3, x, H - 4, WHITE)
        c.line(x + 1, 3, x + 1, H - 4, GREY)
    return c


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "assets", "toolbar")
    os.makedirs(out, exist_ok=True)
    for name, draw in ICONS.items():
        normal, hover, pressed = states(draw)
        normal.png(os.path.join(out, name + "_normal.png"))
        hover.png(os.path.join(out, name + "_hover.png"))
        pressed.png(os.path.join(out, name + "_pressed.png"))
    off, _, on = states(icon_distance)
    off.png(os.path.join(out, "distance_off.png"))
    on.png(os.path.join(out, "distance_on.png"))
    separator().png(os.path.join(out, "sep.png"))
    grip().png(os.path.join(out, "grip.png"))


if __name__ == "__main__":
    main()
