"""A small GIF89a writer: one frame, a global table of up to 256
colours, LZW-compressed pixel indices."""

import struct


def _lzw(indices, min_code_size):
    clear = 1 << min_code_size
    end = clear + 1
    out = bytearray()
    bit_buffer = 0
    bit_count = 0

    def emit(code, size):
        nonlocal bit_buffer, bit_count
        bit_buffer |= code << bit_count
        bit_count += size
        while bit_count >= 8:
            out.append(bit_buffer & 0xFF)
            bit_buffer >>= 8
            bit_count -= 8

    def reset():
        return {bytes([i]): i for i in range(clear)}, end + 1, min_code_size + 1

    table, next_code, code_size = reset()
    emit(clear, code_size)
    prefix = b""
    for index in indices:
        cand = prefix + bytes([index])
        if cand in table:
            prefix = cand
            continue
        emit(table[prefix], code_size)
        if next_code < 4096:
            table[cand] = next_code
            # The decoder widens its codes one step after the table
            # reaches the current limit; the encoder follows it.
            if next_code == (1 << code_size) and code_size < 12:
                code_size += 1
            next_code += 1
        else:
            emit(clear, code_size)
            table, next_code, code_size = reset()
        prefix = bytes([index])
    if prefix:
        emit(table[prefix], code_size)
    emit(end, code_size)
    if bit_count:
        out.append(bit_buffer & 0xFF)
    return bytes(out)


def write_gif(path, width, height, palette, indices):
    """palette: list of (r, g, b), at most 256; indices: row-major list."""
    assert len(indices) == width * height
    assert 0 < len(palette) <= 256
    bits = 1
    while (1 << bits) < len(palette):
        bits += 1
    table_size = 1 << bits
    colours = list(palette) + [(0, 0, 0)] * (table_size - len(palette))
    min_code_size = max(2, bits)

    data = bytearray(b"GIF89a")
    data += struct.pack("<HHBBB", width, height, 0x80 | ((bits - 1) << 4) | (bits - 1), 0, 0)
    for r, g, b in colours:
        data += bytes((r, g, b))
    data += b","  # image descriptor
    data += struct.pack("<HHHHB", 0, 0, width, height, 0)
    data.append(min_code_size)
    stream = _lzw(indices, min_code_size)
    for i in range(0, len(stream), 255):
        block = stream[i:i + 255]
        data.append(len(block))
        data += block
    data.append(0)
    data += b";"
    with open(path, "wb") as f:
        f.write(data)


def read_gif_indices(path):
    """Decodes a file written by write_gif (one frame, global table, no
    interlace) back to (width, height, palette, indices); the generator
    uses it to check its own output."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:6] == b"GIF89a"
    width, height, flags = struct.unpack("<HHB", data[6:11])
    bits = (flags & 7) + 1
    pos = 13
    palette = [tuple(data[pos + 3 * i:pos + 3 * i + 3]) for i in range(1 << bits)]
    pos += 3 * (1 << bits)
    assert data[pos:pos + 1] == b","
    pos += 10
    min_code_size = data[pos]
    pos += 1
    stream = bytearray()
    while data[pos]:
        n = data[pos]
        stream += data[pos + 1:pos + 1 + n]
        pos += 1 + n
    clear = 1 << min_code_size
    end = clear + 1
    out = []
    bit_pos = 0
    code_size = min_code_size + 1
    table = [bytes([i]) for i in range(clear)] + [b"", b""]
    previous = None
    while True:
        code = 0
        for k in range(code_size):
            byte = stream[(bit_pos + k) >> 3]
            code |= ((byte >> ((bit_pos + k) & 7)) & 1) << k
        bit_pos += code_size
        if code == clear:
            table = [bytes([i]) for i in range(clear)] + [b"", b""]
            code_size = min_code_size + 1
            previous = None
            continue
        if code == end:
            break
        if code < len(table):
            entry = table[code]
            if previous is not None and len(table) < 4096:
                table.append(previous + entry[:1])
        else:
            entry = previous + previous[:1]
            table.append(entry)
        out.extend(entry)
        previous = entry
        if len(table) == (1 << code_size) and code_size < 12:
            code_size += 1
    return width, height, palette, out
