// Prints the points of a LAS file as laz-perf decodes them, for the LAS tests
// of orvidan-num: a decoder that shares no code with the project's reader.
//
//   node print_las.js FILE.las
//
// laz-perf finds the points (the version's header, the point offset, the
// point format, the record length and the count, 64-bit in LAS 1.4) and
// hands out each record; this script applies the header's scale and offset
// as the format defines them, X = record * scale + offset, and reads the
// attributes from the record. Output, numbers in JavaScript's shortest form
// that reads back to the same double:
//   count COUNT format FORMAT length RECORD_LENGTH
//   crs TEXT                       (the OGC WKT record, or nothing)
//   geokeys ID=VALUE ...           (the GeoTIFF keys held in the directory
//                                   itself, or nothing)
//   extra NAME ...                 (the doubles of the Extra Bytes record,
//                                   only where there are some)
//   X Y Z INTENSITY RETURN CLASSIFICATION GPS_TIME RETURNS SCAN_DIRECTION
//   EDGE SYNTHETIC KEY_POINT WITHHELD OVERLAP CHANNEL USER_DATA
//   POINT_SOURCE_ID EXTRA...         (one line a point; GPS time "-" where
//                                   the format has none, the overlap bit
//                                   and the scanner channel "-" in formats
//                                   0-5; then the extra doubles)
'use strict';
const fs = require('fs');
const path = require('path');
const { createLazPerf } = require(path.join(__dirname, 'node_modules', 'laz-perf'));

// The text of a NUL-padded or NUL-terminated field.
function textOf(field) {
  return Buffer.from(field).toString('latin1').replace(/\0.*$/s, '');
}

// The data of the record "LASF_Projection" `wanted` among the variable
// length records, as [offset, length], or null.
function projectionRecord(view, bytes, wanted) {
  const headerSize = view.getUint16(94, true);
  const vlrCount = view.getUint32(100, true);
  let at = headerSize;
  for (let r = 0; r < vlrCount && at + 54 <= bytes.length; ++r) {
    const user = textOf(bytes.subarray(at + 2, at + 18));
    const id = view.getUint16(at + 18, true);
    const length = view.getUint16(at + 20, true);
    if (user === 'LASF_Projection' && id === wanted) return [at + 54, length];
    at += 54 + length;
  }
  return null;
}

// The doubles (data type 10) of the Extra Bytes record ("LASF_Spec" 4), as
// [name, place in the record] in the record's order; other types only take
// their room.
function extraDoubles(view, bytes, format) {
  const headerSize = view.getUint16(94, true);
  const vlrCount = view.getUint32(100, true);
  const sizes = [0, 1, 1, 2, 2, 4, 4, 8, 8, 4, 8];
  const standard = [20, 28, 26, 34, 57, 63, 30, 36, 38, 59, 67][format];
  let at = headerSize;
  for (let r = 0; r < vlrCount && at + 54 <= bytes.length; ++r) {
    const user = textOf(bytes.subarray(at + 2, at + 18));
    const id = view.getUint16(at + 18, true);
    const length = view.getUint16(at + 20, true);
    if (user === 'LASF_Spec' && id === 4) {
      const fields = [];
      let place = standard;
      for (let d = at + 54; d + 192 <= at + 54 + length; d += 192) {
        const type = bytes[d + 2];
        if (type === 10) fields.push([textOf(bytes.subarray(d + 4, d + 36)), place]);
        place += type === 0 ? bytes[d + 3] : sizes[type];
      }
      return fields;
    }
    at += 54 + length;
  }
  return [];
}

// The OGC WKT record, or ''.
function wktOf(view, bytes) {
  const record = projectionRecord(view, bytes, 2112);
  return record === null ? '' : textOf(bytes.subarray(record[0], record[0] + record[1]));
}

// The keys of the GeoTIFF key directory whose value is in the directory
// (location 0), as "ID=VALUE" words, or ''.
function geoKeysOf(view, bytes) {
  const record = projectionRecord(view, bytes, 34735);
  if (record === null) return '';
  const [at, length] = record;
  const keys = [];
  const count = view.getUint16(at + 6, true);
  for (let k = 1; k <= count && 8 * k + 8 <= length; ++k) {
    const key = at + 8 * k;
    if (view.getUint16(key + 2, true) !== 0) continue;
    keys.push(`${view.getUint16(key, true)}=${view.getUint16(key + 6, true)}`);
  }
  return keys.join(' ');
}

async function main() {
  const bytes = new Uint8Array(fs.readFileSync(process.argv[2]));
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const scale = [131, 139, 147].map((o) => view.getFloat64(o, true));
  const offset = [155, 163, 171].map((o) => view.getFloat64(o, true));

  const lazPerf = await createLazPerf();
  const file = lazPerf._malloc(bytes.length);
  lazPerf.HEAPU8.set(bytes, file);
  const reader = new lazPerf.LASZip();
  reader.open(file, bytes.length);
  const count = reader.getCount();
  const format = reader.getPointFormat();
  const length = reader.getPointLength();
  const extras = extraDoubles(view, bytes, format);
  const lines = [`count ${count} format ${format} length ${length}`, `crs ${wktOf(view, bytes)}`,
    `geokeys ${geoKeysOf(view, bytes)}`];
  if (extras.length > 0) lines.push(`extra ${extras.map((e) => e[0]).join(' ')}`);
  const point = lazPerf._malloc(length);
  for (let i = 0; i < count; ++i) {
    reader.getPoint(point);
    const record = new DataView(lazPerf.HEAPU8.buffer, point, length);
    const x = record.getInt32(0, true) * scale[0] + offset[0];
    const y = record.getInt32(4, true) * scale[1] + offset[1];
    const z = record.getInt32(8, true) * scale[2] + offset[2];
    const intensity = record.getUint16(12, true);
    const modern = format >= 6;
    const returns = record.getUint8(14);
    let fields;
    if (modern) {
      // Returns byte: return 0-3, number of returns 4-7; flags byte:
      // synthetic, key point, withheld, overlap, scanner channel (2 bits),
      // scan direction, edge of flight line.
      const flags = record.getUint8(15);
      fields = [returns & 0x0f, record.getUint8(16), record.getFloat64(22, true), returns >> 4,
        (flags >> 6) & 1, flags >> 7, flags & 1, (flags >> 1) & 1, (flags >> 2) & 1,
        (flags >> 3) & 1, (flags >> 4) & 3, record.getUint8(17), record.getUint16(20, true)];
    } else {
      // Returns byte: return 0-2, number of returns 3-5, scan direction,
      // edge of flight line; classification byte: class 0-4, synthetic,
      // key point, withheld.
      const classByte = record.getUint8(15);
      const gps = format !== 0 && format !== 2 ? record.getFloat64(20, true) : '-';
      fields = [returns & 0x07, classByte & 0x1f, gps, (returns >> 3) & 0x07, (returns >> 6) & 1,
        returns >> 7, (classByte >> 5) & 1, (classByte >> 6) & 1, classByte >> 7, '-', '-',
        record.getUint8(17), record.getUint16(18, true)];
    }
    const extra = extras.map((e) => ` ${record.getFloat64(e[1], true)}`).join('');
    lines.push(`${x} ${y} ${z} ${intensity} ${fields.join(' ')}${extra}`);
  }
  lazPerf._free(point);
  reader.delete();
  lazPerf._free(file);
  process.stdout.write(lines.join('\n') + '\n');
}

main().catch((error) => {
  process.stderr.write(`print_las.js: ${error && error.message ? error.message : error}\n`);
  process.exit(1);
});
