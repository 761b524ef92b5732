#!/usr/bin/env python3
"""Draws Tavrin's icons (a journal page on a gold tile) with the standard library only.

Run from anywhere: writes the PNG sizes, icon.ico and icon.icns beside this file.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SS = 4  # samples per axis per pixel


def rounded_rect_cov(x, y, x0, y0, x1, y1, r):
    """1 inside a rounded rectangle, 0 outside (point sample)."""
    if x < x0 or x > x1 or y < y0 or y > y1:
        return 0.0
    cx = min(max(x, x0 + r), x1 - r)
    cy = min(max(y, y0 + r), y1 - r)
    return 1.0 if (x - cx) ** 2 + (y - cy) ** 2 <= r * r else 0.0


def capsule_cov(x, y, x0, x1, yc, half):
    cx = min(max(x, x0), x1)
    return 1.0 if (x - cx) ** 2 + (y - yc) ** 2 <= half * half else 0.0


def over(dst, src, a):
    return tuple(d * (1 - a) + s * a for d, s in zip(dst, src))


def render(size):
    top, bottom = (236, 168, 30), (196, 124, 0)
    page = (255, 252, 244)
    ink = (206, 140, 12)
    ribbon = (176, 52, 52)
    rows = []
    for py in range(size):
        row = bytearray()
        for px in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(SS):
                for sx in range(SS):
                    x = (px + (sx + 0.5) / SS) / size
                    y = (py + (sy + 0.5) / SS) / size
                    a = rounded_rect_cov(x, y, 0.04, 0.04, 0.96, 0.96, 0.2)
                    if a == 0.0:
                        continue
                    t = (y - 0.04) / 0.92
                    c = tuple(tc * (1 - t) + bc * t for tc, bc in zip(top, bottom))
                    if rounded_rect_cov(x, y, 0.25, 0.18, 0.75, 0.82, 0.05):
                        c = page
                        for yc in (0.38, 0.5, 0.62):
                            if capsule_cov(x, y, 0.34, 0.66, yc, 0.022):
                                c = ink
                        if 0.6 <= x <= 0.68 and 0.18 <= y <= 0.3 - (0.04 - abs(x - 0.64)) * 0.8:
                            c = ribbon
                    acc[0] += c[0]
                    acc[1] += c[1]
                    acc[2] += c[2]
                    acc[3] += 1.0
            n = SS * SS
            if acc[3] == 0:
                row += bytes((0, 0, 0, 0))
            else:
                row += bytes((round(acc[0] / acc[3]), round(acc[1] / acc[3]),
                              round(acc[2] / acc[3]), round(255 * acc[3] / n)))
        rows.append(bytes(row))
    return rows


def png(size):
    rows = render(size)
    raw = b"".join(b"\x00" + r for r in rows)

    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data +
                struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))

    return (b"\x89PNG\r\n\x1a\n" +
            chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    images = {s: png(s) for s in (32, 128, 256, 512)}
    write("32x32.png", images[32])
    write("128x128.png", images[128])
    write("128x128@2x.png", images[256])
    write("icon.png", images[512])

    # ICO holding PNG images (32, 128, 256; 0 in the size byte means 256).
    entries = [(32, images[32]), (128, images[128]), (256, images[256])]
    offset = 6 + 16 * len(entries)
    head = struct.pack("<HHH", 0, 1, len(entries))
    dirs = b""
    for s, data in entries:
        dirs += struct.pack("<BBBBHHII", s % 256, s % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    write("icon.ico", head + dirs + b"".join(d for _, d in entries))

    # ICNS holding PNG images: ic07 128, ic08 256, ic09 512.
    body = b""
    for kind, s in ((b"ic07", 128), (b"ic08", 256), (b"ic09", 512)):
        body += kind + struct.pack(">I", 8 + len(images[s])) + images[s]
    write("icon.icns", b"icns" + struct.pack(">I", 8 + len(body)) + body)


if __name__ == "__main__":
    main()
