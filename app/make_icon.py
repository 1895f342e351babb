#!/usr/bin/env python3
"""Draws Pelmora's application icon (Pelmora.ico, 16, 24, 32, 48 and 256 pixels): a blue rounded
square with a white "P" whose bowl is a coin. Run it again after changing the drawing; the .ico is
kept in the tree so that the build needs no Python."""
import struct
import sys
import zlib

BLUE = (26, 146, 241)
DARK = (20, 100, 190)
WHITE = (255, 255, 255)
GOLD = (255, 196, 48)


def shape(x, y):
    """The colour at (x, y) in the unit square, or None outside the picture."""
    # Rounded square with a slight vertical gradient.
    r = 0.18
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    if (x - cx) ** 2 + (y - cy) ** 2 > r * r:
        return None
    # The "P": a stem and a ring for the bowl; the ring's hole is a gold coin.
    stem = 0.28 <= x <= 0.42 and 0.18 <= y <= 0.84
    dx, dy = x - 0.47, y - 0.39
    d2 = dx * dx + dy * dy
    bowl = x >= 0.35 and 0.105 ** 2 <= d2 <= 0.215 ** 2
    if d2 < 0.105 ** 2 and x >= 0.42:
        return GOLD
    if stem or bowl:
        return WHITE
    t = y
    return tuple(int(BLUE[i] * (1 - t) + DARK[i] * t) for i in range(3))


def render(size, samples=4):
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            cover = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = shape((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c is not None:
                        cover += 1
                        for i in range(3):
                            acc[i] += c[i]
            n = samples * samples
            if cover:
                row.append((acc[0] // cover, acc[1] // cover, acc[2] // cover, 255 * cover // n))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in rows)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def dib(rows):
    """A 32-bit BMP icon image (bottom-up BGRA plus an all-zero AND mask)."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_row = ((size + 31) // 32) * 4
    return header + pixels + b"\0" * (mask_row * size)


def main(out):
    sizes = [16, 24, 32, 48, 256]
    images = [png(render(s)) if s == 256 else dib(render(s)) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for s, img in zip(sizes, images):
        data += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    data += b"".join(images)
    with open(out, "wb") as f:
        f.write(data)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "Pelmora.ico")
