/*
 * Writes a layer's points with SQL on the SQLite connection that GDAL holds open. The
 * feature-count trigger is taken off first, the rows then go in by batches within transactions,
 * and at the end the count is set, the trigger is made again and the extent is stored. Each
 * inserted row's fid, worked out from the last rowid, is handed to the PackedRtree with the
 * point's coordinates. The index must already be prepared, and the caller finishes it after the
 * rows are committed.
 */
#include "gpkg_rows.h"

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

#include "gis_format.h"
#include "gpkg_sql.h"

namespace orvidan::num {
namespace {

constexpr std::size_t kRowsPerTransaction = 1'000'000;
// A batch binds kBatch times (1 + fields) parameters in one statement, so a larger value lowers
// the number of fields a layer can have before SQLite's parameter limit makes the prepare fail.
constexpr std::size_t kBatch = 64;

void storeLittle(unsigned char* to, const void* value, std::size_t bytes) {
  std::memcpy(to, value, bytes);  // the machine is little-endian, as the blob says
}

// Owns a prepared statement.
struct Prepared {
  sqlite3_stmt* statement = nullptr;
  // Finalizing a null statement does nothing, so this also holds after a failed prepare.
  ~Prepared() { sqlite3_finalize(statement); }
};

// The SQL of the trigger `name`, or "" when there is none.
std::string triggerSql(sqlite3* db, const std::string& name) {
  Prepared query;
  const std::string sql = "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = ?";
  // A failed query gives the same "" as a missing trigger; the caller then neither drops a trigger
  // nor updates the count.
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query.statement, nullptr) != SQLITE_OK) return {};
  sqlite3_bind_text(query.statement, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  if (sqlite3_step(query.statement) != SQLITE_ROW) return {};
  const unsigned char* text = sqlite3_column_text(query.statement, 0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

bool insertGpkgPoints(GDALDataset& dataset, OGRLayer& layer, const double* xs, const double* ys,
                      const double* zs, std::span<const GpkgColumn> columns, std::size_t count,
                      PackedRtree& rtree, std::string& why) {
  static_assert(std::endian::native == std::endian::little);
  auto* db = static_cast<sqlite3*>(dataset.GetInternalHandle("SQLITE_HANDLE"));
  if (db == nullptr) {
    why = "GDAL nedava spojeni SQLite";
    return false;
  }
  const std::string name = layer.GetName();
  const std::string table = sqlName(name);
  // GDAL's trigger that counts each new row in gpkg_ogr_contents is set
  // aside too; the count is set once at the end.
  const std::string countTrigger = "trigger_insert_feature_count_" + name;
  // The SQL is read before the drop, because this text is what creates the trigger again after the
  // last row.
  const std::string counting = triggerSql(db, countTrigger);
  if (!counting.empty() && !sqlRun(db, "DROP TRIGGER " + sqlName(countTrigger), why)) {
    return false;
  }
  std::int32_t srs = 0;
  {
    Prepared query;
    const std::string sql =
        "SELECT srs_id FROM gpkg_geometry_columns WHERE lower(table_name) = lower(?)";
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &query.statement, nullptr) != SQLITE_OK) {
      why = sqlite3_errmsg(db);
      return false;
    }
    sqlite3_bind_text(query.statement, 1, layer.GetName(), -1, SQLITE_STATIC);
    if (sqlite3_step(query.statement) != SQLITE_ROW) {
      why = "vrstva nema zaznam v gpkg_geometry_columns";
      return false;
    }
    srs = sqlite3_column_int(query.statement, 0);
  }
  const OGRFeatureDefn& definition = *layer.GetLayerDefn();
  // The geometry comes first, then the fields in the layer's order, so `columns` must have that
  // same order and number. The fid is not named, which leaves SQLite to assign it.
  std::string head = "INSERT INTO " + table + " (" + sqlName(layer.GetGeometryColumn());
  std::string row = "(?";
  for (int f = 0; f < definition.GetFieldCount(); ++f) {
    head += ", " + sqlName(definition.GetFieldDefn(f)->GetNameRef());
    row += ", ?";
  }
  head += ") VALUES ";
  row += ")";
  // Rows go in kBatch at a time, the rest one by one: a statement's own cost
  // is then shared.
  std::string batchSql = head;
  // With two fields `row` is "(?, ?, ?)" and the batch has 64 of them, 192 parameters.
  for (std::size_t r = 0; r < kBatch; ++r) batchSql += (r > 0 ? ", " : "") + row;
  Prepared batch;
  Prepared single;
  if (sqlite3_prepare_v2(db, batchSql.c_str(), -1, &batch.statement, nullptr) != SQLITE_OK ||
      sqlite3_prepare_v2(db, (head + row).c_str(), -1, &single.statement, nullptr) != SQLITE_OK) {
    why = sqlite3_errmsg(db);
    return false;
  }
  // Each row's blob: 8 bytes of header, then WKB of 21 bytes, 29 with Z.
  constexpr std::size_t kBlobRoom = 8 + 29;
  std::vector<unsigned char> blobs(kBatch * kBlobRoom);
  const std::uint32_t type = zs != nullptr ? 1001 : 1;
  // The bytes that are the same for each point are filled in once; the row loop overwrites only
  // the coordinates at 13, 21 and 29. Each row of a batch needs its own blob, because SQLite reads
  // them all at the step, not at the bind.
  for (std::size_t r = 0; r < kBatch; ++r) {
    unsigned char* blob = blobs.data() + r * kBlobRoom;
    blob[0] = 'G';
    blob[1] = 'P';
    blob[2] = 0;
    blob[3] = 1;
    storeLittle(blob + 4, &srs, 4);
    blob[8] = 1;
    storeLittle(blob + 9, &type, 4);
  }
  const int blobSize = zs != nullptr ? 8 + 29 : 8 + 21;
  const int perRow = 1 + static_cast<int>(columns.size());
  // Starts inside out, so that the first point sets all four bounds.
  double extent[4] = {std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity(),
                      std::numeric_limits<double>::infinity(),
                      -std::numeric_limits<double>::infinity()};
  if (!sqlRun(db, "BEGIN", why)) return false;
  std::string ignored;
  for (std::size_t first = 0; first < count;) {
    // For 130 points this makes two batches of 64 and then two single rows.
    const bool whole = count - first >= kBatch;
    sqlite3_stmt* statement = whole ? batch.statement : single.statement;
    const std::size_t rows = whole ? kBatch : 1;
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t i = first + r;
      // Checked before anything of the point is bound. The rollback undoes the current transaction
      // only; rows committed earlier stay in the table.
      if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) {
        char text[96];
        std::snprintf(text, sizeof text, "bod c. %zu ma souradnici NaN nebo nekonecnou", i + 1);
        why = text;
        sqlRun(db, "ROLLBACK", ignored);
        return false;
      }
      unsigned char* blob = blobs.data() + r * kBlobRoom;
      storeLittle(blob + 13, &xs[i], 8);
      storeLittle(blob + 21, &ys[i], 8);
      if (zs != nullptr) storeLittle(blob + 29, &zs[i], 8);
      extent[0] = std::min(extent[0], xs[i]);
      extent[1] = std::max(extent[1], xs[i]);
      extent[2] = std::min(extent[2], ys[i]);
      extent[3] = std::max(extent[3], ys[i]);
      // Parameters count from 1: with two fields (perRow 3), row 2 has base 6, its blob at 7 and
      // its fields at 8 and 9.
      const int base = static_cast<int>(r) * perRow;
      sqlite3_bind_blob(statement, base + 1, blob, blobSize, SQLITE_STATIC);
      for (std::size_t f = 0; f < columns.size(); ++f) {
        const int at = base + static_cast<int>(f) + 2;
        // Texts are tested first, because LayerWriter sets `integral` for text fields too.
        if (columns[f].texts != nullptr) {
          const std::string_view text = columns[f].texts->text(i);
          if (text.empty()) {
            // Nulls are bound explicitly, since sqlite3_reset keeps the bindings of the previous
            // rows.
            sqlite3_bind_null(statement, at);
          } else {
            // Bound without a copy and with its length, so the text needs no NUL but must stay in
            // place until the step.
            sqlite3_bind_text64(statement, at, text.data(), text.size(), SQLITE_STATIC,
                                SQLITE_UTF8);
          }
          continue;
        }
        const double value = columns[f].values[i];
        if (std::isnan(value)) {
          sqlite3_bind_null(statement, at);
        } else if (columns[f].integral) {
          // The cast needs a whole number in range; fieldTypeOf picks an integer type only after
          // checking the column's values for that.
          sqlite3_bind_int64(statement, at, static_cast<sqlite3_int64>(value));
        } else {
          sqlite3_bind_double(statement, at, value);
        }
      }
    }
    const int stepped = sqlite3_step(statement);
    sqlite3_reset(statement);
    if (stepped != SQLITE_DONE) {
      why = sqlite3_errmsg(db);
      sqlRun(db, "ROLLBACK", ignored);
      return false;
    }
    // The rows of one statement take consecutive fids, the last one's known.
    const std::int64_t last = sqlite3_last_insert_rowid(db);
    for (std::size_t r = 0; r < rows; ++r) {
      const std::size_t i = first + r;
      // If the last fid of a batch is 128, row 0 has 128 - 63 = 65 and row 63 has 128. A point's
      // box has equal minimum and maximum.
      rtree.add(last - static_cast<std::int64_t>(rows - 1 - r), xs[i], xs[i], ys[i], ys[i]);
    }
    const std::size_t done = first + rows;
    // Compares quotients, so the commit comes when a multiple is reached or passed: from 999936 to
    // 1000000 the quotient goes from 0 to 1.
    if (done / kRowsPerTransaction != first / kRowsPerTransaction &&
        (!sqlRun(db, "COMMIT", why) || !sqlRun(db, "BEGIN", why))) {
      return false;
    }
    first = done;
  }
  if (!sqlRun(db, "COMMIT", why)) return false;
  const std::string where = " WHERE lower(table_name) = lower(" + sqlText(name) + ")";
  // The count is set before the trigger is back, and is taken from the table itself.
  if (!counting.empty() &&
      (!sqlRun(db, "UPDATE gpkg_ogr_contents SET feature_count = (SELECT count(*) FROM " +
                       table + ")" + where, why) ||
       !sqlRun(db, counting, why))) {
    return false;
  }
  // Without points the extent is still infinite and must not reach the SQL text.
  if (count == 0) return true;
  char update[256];
  // 17 significant digits give back the same double when read.
  std::snprintf(update, sizeof update,
                "UPDATE gpkg_contents SET min_x = %.17g, max_x = %.17g, min_y = %.17g, "
                "max_y = %.17g",
                extent[0], extent[1], extent[2], extent[3]);
  return sqlRun(db, std::string(update) + where, why);
}

}  // namespace orvidan::num
