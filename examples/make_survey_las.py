#!/usr/bin/python3
"""Makes examples/survey.las, the LAS file of the README's second walk-through,
from examples/tutorial.csv: the tutorial's field ten times larger, in metres
of WGS 84 / UTM zone 33N (EPSG:32633) near X 654000, Y 5432000, with heights,
as a LAS 1.2 file with point format 1 whose coordinate system is given, as
LAS 1.2 gives it, by GeoTIFF keys only. Written with nothing but struct from
the format's tables, so the bytes are the same on every machine.

    examples/make_survey_las.py examples/tutorial.csv examples/survey.las
"""
import struct
import sys

SCALE = 0.001
OFFSET = (654000.0, 5432000.0, 0.0)
HEADER_SIZE = 227
VLR_HEADER_SIZE = 54
RECORD_SIZE = 28  # point format 1


def thousandths(text):
    """A decimal with at most three decimals as a whole number of thousandths."""
    sign = -1 if text.startswith('-') else 1
    whole, _, fraction = text.lstrip('+-').partition('.')
    return sign * (int(whole or '0') * 1000 + int((fraction + '000')[:3]))


def main():
    source, target = sys.argv[1], sys.argv[2]
    with open(source) as lines:
        rows = [line.strip().split(',') for line in lines][1:]
    points = []
    for i, (x, y) in enumerate(rows):
        # Ten times the tutorial's units, in millimetre records: X = 10 x m.
        record_x = 10 * thousandths(x)
        record_y = 10 * thousandths(y)
        record_z = 250000 + 5 * record_y // 10  # a slope along Y, in millimetres
        points.append((record_x, record_y, record_z, 100 + i % 50, i * 0.5))

    keys = [1, 1, 0, 2, 1024, 0, 1, 1, 3072, 0, 1, 32633]
    geo_keys = struct.pack('<%dH' % len(keys), *keys)
    vlr = struct.pack('<H16sHH32s', 0, b'LASF_Projection', 34735, len(geo_keys),
                      b'GeoTIFF GeoKeyDirectoryTag') + geo_keys

    def bounds(axis):
        values = [p[axis] * SCALE + OFFSET[axis] for p in points]
        return max(values), min(values)

    (max_x, min_x), (max_y, min_y), (max_z, min_z) = bounds(0), bounds(1), bounds(2)
    header = struct.pack(
        '<4sHH16sBB32s32sHHHIIBHI5I3d3d6d',
        b'LASF', 0, 0, bytes(16), 1, 2, b'ORVIDAN examples', b'make_survey_las.py',
        1, 2026, HEADER_SIZE, HEADER_SIZE + len(vlr), 1, 1, RECORD_SIZE, len(points),
        len(points), 0, 0, 0, 0, SCALE, SCALE, SCALE, *OFFSET,
        max_x, min_x, max_y, min_y, max_z, min_z)
    assert len(header) == HEADER_SIZE
    body = bytearray()
    for x, y, z, intensity, gps in points:
        # return 1 of 1, classification 2 (ground), scan angle 0, user data
        # 0, point source 1, then the GPS time
        body += struct.pack('<iiiHBBbBHd', x, y, z, intensity, 0x09, 2, 0, 0, 1, gps)
    with open(target, 'wb') as out:
        out.write(header + vlr + bytes(body))


if __name__ == '__main__':
    main()
