"""Whether a PNG shows exactly a PGM's colour numbers through a palette.

    png_matches_pgm.py PNG PGM RRGGBB,RRGGBB,RRGGBB,RRGGBB

Decodes the PNG with nothing but zlib: 8-bit RGB, not interlaced, every row filter.
"""
import struct
import sys
import zlib


def png_rgb(path):
    data = open(path, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    at, idat, header = 8, b"", None
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at : at + 8])
        body = data[at + 8 : at + 8 + length]
        if zlib.crc32(kind + body) != struct.unpack(">I", data[at + 8 + length : at + 12 + length])[0]:
            raise ValueError("bad checksum in " + kind.decode())
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    width, height, depth, colour, _, _, interlace = header
    if (depth, colour, interlace) != (8, 2, 0):
        raise ValueError("not 8-bit RGB without interlace: %r" % (header,))
    raw = zlib.decompress(idat)
    stride = width * 3
    rows, previous = [], bytearray(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1 : (y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - 3] if i >= 3 else 0
            b = previous[i]
            c = previous[i - 3] if i >= 3 else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        previous = line
    return width, height, b"".join(rows)


def main():
    png, pgm, palette = sys.argv[1], sys.argv[2], sys.argv[3].split(",")
    width, height, rgb = png_rgb(png)
    grey = open(pgm, "rb").read()
    header = b"P5\n320 200\n3\n"
    if (width, height) != (320, 200) or not grey.startswith(header):
        sys.exit("sizes differ: PNG %dx%d" % (width, height))
    colours = [bytes.fromhex(c) for c in palette]
    expected = b"".join(colours[p] for p in grey[len(header) :])
    if rgb != expected:
        first = next(i for i in range(len(rgb)) if rgb[i] != expected[i]) // 3
        sys.exit("pixel (%d, %d) differs" % (first % 320, first // 320))


main()
