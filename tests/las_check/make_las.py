#!/usr/bin/python3
"""Writes LAS files for the LAS tests of orvidan-num, each beside the values a
reader must give, built with nothing but struct from the format's tables so
that the project's reader is checked against a writer that shares no code
with its own.

    make_las.py OUTPUT_FOLDER

For every case NAME it writes NAME.las and NAME.expected:
    count COUNT format FORMAT length RECORD_LENGTH
    crs TEXT
    X Y Z INTENSITY RETURN CLASSIFICATION GPS_TIME RETURNS SCAN_DIRECTION EDGE
      SYNTHETIC KEY_POINT WITHHELD OVERLAP CHANNEL USER_DATA POINT_SOURCE_ID
the coordinates being record * scale + offset in double, printed in the
shortest form that reads back to the same double; GPS time "-" where the
format has none, the overlap bit and the scanner channel "-" in formats 0-5.
The return byte, the classification byte (formats 0-5) or the flags byte
(6-10), the user data and the point source ID are random.
"""
import random
import struct
import sys
from pathlib import Path

# The size of each point data record format, and where it has GPS time.
RECORD_SIZE = {0: 20, 1: 28, 2: 26, 3: 34, 4: 57, 5: 63, 6: 30, 7: 36, 8: 38, 9: 59, 10: 67}
HEADER_SIZE = {0: 227, 1: 227, 2: 227, 3: 235, 4: 375}


def has_gps(point_format):
    return point_format not in (0, 2)


def vlr(user, record_id, data, signature=0):
    return struct.pack('<H16sHH32s', signature, user.encode(), record_id, len(data),
                       b'made by make_las.py') + data


def evlr(user, record_id, data):
    return struct.pack('<H16sHQ32s', 0, user.encode(), record_id, len(data),
                       b'made by make_las.py') + data


def geo_keys(keys):
    values = [1, 1, 0, len(keys)]
    for key, value in keys:
        values += [key, 0, 1, value]
    return struct.pack('<%dH' % len(values), *values)


def shortest(value):
    text = repr(float(value))
    return text[:-2] if text.endswith('.0') else text


def point_record(point_format, x, y, z, intensity, return_byte, class_byte, gps, flags, user_data,
                 source, extra):
    if point_format < 6:
        record = struct.pack('<iiiHBBbBH', x, y, z, intensity, return_byte, class_byte, -12,
                             user_data, source)
        if has_gps(point_format):
            record += struct.pack('<d', gps)
        if point_format in (2, 3, 5):
            record += struct.pack('<HHH', 1, 2, 3)
        if point_format in (4, 5):
            record += struct.pack('<BQIffff', 1, 0, 0, 0.0, 0.0, 0.0, 0.0)
    else:
        record = struct.pack('<iiiHBBBBhHd', x, y, z, intensity, return_byte, flags, class_byte,
                             user_data, -1500, source, gps)
        if point_format in (7, 8, 10):
            record += struct.pack('<HHH', 1, 2, 3)
        if point_format in (8, 10):
            record += struct.pack('<H', 4)
        if point_format in (9, 10):
            record += struct.pack('<BQIffff', 1, 0, 0, 0.0, 0.0, 0.0, 0.0)
    assert len(record) == RECORD_SIZE[point_format]
    return record + bytes(range(extra))


def make(folder, name, minor, point_format, count, scale, offset, extra=0, vlrs=(), evlrs=(),
         crs=''):
    rng = random.Random(name)
    points = []
    for i in range(count):
        if i == 0:
            xyz = (-2**31, 2**31 - 1, 0)
        elif i == 1:
            xyz = (0, -1, 2**31 - 1)
        else:
            xyz = tuple(rng.randint(-2**31, 2**31 - 1) >> rng.randint(0, 24) for _ in range(3))
        points.append(xyz + (rng.randint(0, 65535), rng.randint(0, 255), rng.randint(0, 255),
                             rng.uniform(0, 6e8), rng.randint(0, 255), rng.randint(0, 255),
                             rng.randint(0, 65535)))
    header_size = HEADER_SIZE[minor]
    vlr_bytes = b''.join(vlrs)
    start_signature = b'\xdd\xcc' if minor == 0 else b''
    point_offset = header_size + len(vlr_bytes) + len(start_signature)
    length = RECORD_SIZE[point_format] + extra
    legacy_count = count if point_format < 6 else 0
    by_return = [0] * 5
    body = b''.join(point_record(point_format, *p, extra) for p in points)
    evlr_bytes = b''.join(evlrs)
    header = b'LASF' + struct.pack('<HHIHH8sBB32s32sHHHIIBHI5I', 0, 0, 0, 0, 0, b'', 1, minor,
                                   b'make_las.py', b'make_las.py', 100, 2024, header_size,
                                   point_offset, len(vlrs), point_format, length, legacy_count,
                                   *by_return)
    header += struct.pack('<12d', *scale, *offset, 0, 0, 0, 0, 0, 0)
    assert len(header) == 227
    if minor >= 3:
        header += struct.pack('<Q', 0)
    if minor >= 4:
        evlr_start = point_offset + len(body) if evlrs else 0
        header += struct.pack('<QIQ15Q', evlr_start, len(evlrs), count, *([0] * 15))
    assert len(header) == header_size
    (folder / (name + '.las')).write_bytes(header + vlr_bytes + start_signature + body + evlr_bytes)

    lines = ['count %d format %d length %d' % (count, point_format, length), 'crs ' + crs]
    for x, y, z, intensity, return_byte, class_byte, gps, flags, user_data, source in points:
        coordinates = [record * s + o for record, s, o in zip((x, y, z), scale, offset)]
        if point_format >= 6:
            return_number, returns = return_byte & 0x0f, return_byte >> 4
            classification = class_byte
            synthetic, key_point, withheld = flags & 1, flags >> 1 & 1, flags >> 2 & 1
            overlap, channel = str(flags >> 3 & 1), str(flags >> 4 & 3)
            scan_direction, edge = flags >> 6 & 1, flags >> 7
        else:
            return_number, returns = return_byte & 0x07, return_byte >> 3 & 0x07
            scan_direction, edge = return_byte >> 6 & 1, return_byte >> 7
            classification = class_byte & 0x1f
            synthetic, key_point, withheld = class_byte >> 5 & 1, class_byte >> 6 & 1, class_byte >> 7
            overlap, channel = '-', '-'
        codes = [returns, scan_direction, edge, synthetic, key_point, withheld]
        lines.append(' '.join([shortest(c) for c in coordinates] +
                              [str(intensity), str(return_number), str(classification),
                               shortest(gps) if has_gps(point_format) else '-'] +
                              [str(c) for c in codes] +
                              [overlap, channel, str(user_data), str(source)]))
    (folder / (name + '.expected')).write_text('\n'.join(lines) + '\n')


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    wkt = 'PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84"],UNIT["metre",1]]'
    wkt_vlr = vlr('LASF_Projection', 2112, wkt.encode() + b'\0')
    keys = vlr('LASF_Projection', 34735, geo_keys([(1024, 1), (3072, 32633), (4096, 5703)]))
    keys10 = vlr('LASF_Projection', 34735, geo_keys([(1024, 2), (2048, 4326)]), 0xAABB)
    extra_bytes = vlr('LASF_Spec', 4, bytes(192))
    make(folder, 'v10_format0', 0, 0, 40, (0.01, 0.01, 0.001), (-100.0, 200.5, 0.0),
         vlrs=[keys10], crs='EPSG:4326')
    make(folder, 'v12_format1', 2, 1, 50, (0.001, 0.001, 0.001), (654000.0, 5432000.0, 0.0),
         extra=4, vlrs=[keys], crs='EPSG:32633')
    make(folder, 'v12_format3', 2, 3, 30, (0.0025, 0.1, 0.01), (1e6, -1e6, 100.0),
         vlrs=[wkt_vlr], crs=wkt)
    make(folder, 'v13_format1', 3, 1, 20, (0.001, 0.001, 0.001), (0.0, 0.0, 0.0))
    make(folder, 'v14_format6', 4, 6, 60, (0.001, 0.002, 0.0005), (654321.5, 5432100.25, -50.0),
         extra=2, vlrs=[wkt_vlr, extra_bytes], crs=wkt)
    make(folder, 'v14_format7', 4, 7, 25, (1e-7, 1e-7, 0.01), (14.5, 50.0, 0.0),
         vlrs=[keys, wkt_vlr], crs=wkt)
    make(folder, 'v14_format8', 4, 8, 25, (0.01, 0.01, 0.01), (0.0, 0.0, 0.0))
    make(folder, 'v14_format10', 4, 10, 25, (0.001, 0.001, 0.001), (500000.0, 0.0, 0.0),
         evlrs=[evlr('LASF_Projection', 2112, wkt.encode() + b'\0')], crs=wkt)


if __name__ == '__main__':
    main()
