"""Synthetic terrain for the pictures and the sample DEM: deterministic
value noise summed over octaves, and a hillshade.

Only the Python standard library is used, so the pictures can be made
again on any machine with python3.
"""

import math


def _hash(ix, iy, seed):
    """A repeatable pseudo-random value in [0, 1) for a lattice point."""
    h = (ix * 374761393 + iy * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    h ^= h >> 16
    return h / 4294967296.0


def _smooth(t):
    return t * t * (3.0 - 2.0 * t)


def value_noise(x, y, seed):
    ix = math.floor(x)
    iy = math.floor(y)
    fx = _smooth(x - ix)
    fy = _smooth(y - iy)
    a = _hash(ix, iy, seed)
    b = _hash(ix + 1, iy, seed)
    c = _hash(ix, iy + 1, seed)
    d = _hash(ix + 1, iy + 1, seed)
    top = a + (b - a) * fx
    bottom = c + (d - c) * fx
    return top + (bottom - top) * fy


def fbm(x, y, seed, octaves=6, lacunarity=2.0, gain=0.5):
    """Fractal sum of value noise, roughly in [0, 1]."""
    total = 0.0
    amp = 1.0
    norm = 0.0
    f = 1.0
    for o in range(octaves):
        total += amp * value_noise(x * f, y * f, seed + 17 * o)
        norm += amp
        amp *= gain
        f *= lacunarity
    return total / norm


def hillshade(z, w, h, cell, azimuth=315.0, altitude=45.0):
    """Shade 0..1 per cell (row-major list), light from the azimuth
    (degrees clockwise from north) at the altitude above the horizon."""
    az = math.radians(360.0 - azimuth + 90.0)
    alt = math.radians(altitude)
    lx = math.cos(alt) * math.cos(az)
    ly = math.cos(alt) * math.sin(az)
    lz = math.sin(alt)
    out = [0.0] * (w * h)
    for r in range(h):
        r0 = max(r - 1, 0)
        r1 = min(r + 1, h - 1)
        for c in range(w):
            c0 = max(c - 1, 0)
            c1 = min(c + 1, w - 1)
            dzdx = (z[r * w + c1] - z[r * w + c0]) / ((c1 - c0) * cell)
            # Rows run southwards, so north is towards smaller r.
            dzdy = (z[r0 * w + c] - z[r1 * w + c]) / ((r1 - r0) * cell)
            nx, ny, nz = -dzdx, -dzdy, 1.0
            n = math.sqrt(nx * nx + ny * ny + nz * nz)
            s = (nx * lx + ny * ly + nz * lz) / n
            out[r * w + c] = max(0.0, s)
    return out
