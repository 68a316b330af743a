"""A minimal PNG writer (8-bit RGBA, no interlace)."""

import struct
import zlib


def _chunk(kind, payload):
    c = struct.pack(">I", len(payload)) + kind + payload
    return c + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF)


def write_png(path, width, height, rgba):
    """rgba: row-major list of (r, g, b, a) tuples."""
    assert len(rgba) == width * height
    raw = bytearray()
    for r in range(height):
        raw.append(0)  # no filter
        for p in rgba[r * width:(r + 1) * width]:
            raw += bytes(p)
    data = b"\x89PNG\r\n\x1a\n"
    data += _chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    data += _chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += _chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
