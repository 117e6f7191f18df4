#!/usr/bin/python3
"""Checks pixels of a PNG that rsvg-convert made, with the standard library alone.

usage: check_pixels.py PICTURE.png CHECK...

Each check is one argument:
  lit:X,Y,R       some pixel within R pixels (in both axes) of X,Y is not white
  blank:X,Y,R     every pixel within R pixels of X,Y is white
  colour:RRGGBB   some pixel has exactly this colour
Prints one line per failed check and exits with status 1 when any failed.
"""
import struct
import sys
import zlib


def read_png(path):
    """The picture as rows of (r, g, b) tuples; 8-bit RGB or RGBA, not interlaced."""
    with open(path, 'rb') as f:
        data = f.read()
    if data[:8] != b'\x89PNG\r\n\x1a\n':
        raise ValueError(path + ': not a PNG')
    pos, idat = 8, b''
    while pos < len(data):
        length, kind = struct.unpack('>I4s', data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b'IHDR':
            width, height, depth, colour, _, _, interlace = struct.unpack('>IIBBBBB', body)
        elif kind == b'IDAT':
            idat += body
        pos += 12 + length
    if depth != 8 or colour not in (2, 6) or interlace != 0:
        raise ValueError(path + ': not 8-bit RGB or RGBA without interlace')
    channels = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, previous = [], bytearray(stride)
    for y in range(height):
        start = y * (stride + 1)
        kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - channels] if i >= channels else 0
            up = previous[i]
            up_left = previous[i - channels] if i >= channels else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                p = left + up - up_left
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                pred = left if pa <= pb and pa <= pc else up if pb <= pc else up_left
                line[i] = (line[i] + pred) & 0xFF
        rows.append([blend_on_white(line[x * channels:x * channels + channels])
                     for x in range(width)])
        previous = line
    return rows


def blend_on_white(pixel):
    if len(pixel) == 3:
        return tuple(pixel)
    r, g, b, a = pixel
    return tuple((c * a + 255 * (255 - a)) // 255 for c in (r, g, b))


def around(rows, x, y, r):
    for yy in range(max(0, y - r), min(len(rows), y + r + 1)):
        for xx in range(max(0, x - r), min(len(rows[0]), x + r + 1)):
            yield rows[yy][xx]


def main(argv):
    rows = read_png(argv[1])
    colours = {pixel for row in rows for pixel in row}
    failed = 0
    for check in argv[2:]:
        kind, _, value = check.partition(':')
        if kind == 'colour':
            ok = tuple(int(value[i:i + 2], 16) for i in (0, 2, 4)) in colours
        else:
            x, y, r = (int(round(float(v))) for v in value.split(','))
            white = [pixel == (255, 255, 255) for pixel in around(rows, x, y, r)]
            ok = not all(white) if kind == 'lit' else all(white)
        if not ok:
            print('failed: ' + check)
            failed += 1
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
