#!/usr/bin/env python3
"""Draws the four small arrow heads of drop-down lists and spin boxes as PNG files.

Usage: tools/arrow_pictures.py resources/ui
Standard library only; each arrow is a filled triangle, antialiased by 4x4 supersampling.
"""
import struct
import sys
import zlib
from pathlib import Path

WIDTH, HEIGHT = 40, 24          # drawn at about three times the shown size, ratio 10:6
NORMAL = (0x5B, 0x21, 0xB6)     # the theme's main purple
DISABLED = (0xA9, 0xA6, 0xB8)   # the disabled text grey


def inside(x, y, up):
    # Triangle with a flat side along one edge and its point at the middle of the other.
    t = y / HEIGHT if not up else 1 - y / HEIGHT
    half = (1 - t) * WIDTH / 2
    return abs(x - WIDTH / 2) <= half


def png(colour, up):
    rows = []
    for y in range(HEIGHT):
        row = bytearray([0])
        for x in range(WIDTH):
            hits = sum(inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4, up) for i in range(4) for j in range(4))
            row += bytes(colour) + bytes([round(255 * hits / 16)])
        rows.append(bytes(row))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(b"".join(rows), 9)) + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1] if len(sys.argv) > 1 else "resources/ui")
    out.mkdir(parents=True, exist_ok=True)
    for name, colour, up in [("arrow-down.png", NORMAL, False), ("arrow-down-disabled.png", DISABLED, False),
                             ("arrow-up.png", NORMAL, True), ("arrow-up-disabled.png", DISABLED, True)]:
        (out / name).write_bytes(png(colour, up))


if __name__ == "__main__":
    main()
