/*
 * Builds the R-tree of a GeoPackage layer from the bottom up and writes its nodes straight into
 * SQLite's index tables. Before the rows go in, prepare() has GDAL create the empty index, reads
 * the node size from it and takes off the insert trigger. While they go in, add() only collects
 * boxes in memory. Afterwards finish() packs them level by level through writeLevel(), each call
 * replacing the entries with the boxes of the nodes it wrote, until one root is left, and puts the
 * trigger back. finish() opens its own transaction, so none may be open on the connection then.
 */
#include "gpkg_rtree.h"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "gpkg_sql.h"

namespace orvidan::num {
namespace {

// The bytes of a node's header (depth, entries) and of one 2-D entry.
constexpr int kNodeHeader = 4;
constexpr int kEntryBytes = 8 + 4 * 4;
// Rows of the rowid table a statement inserts.
constexpr std::size_t kBatch = 64;

// The conversion rounds to the nearest float, which can lie inside the true box, and a search
// could then miss the feature. For 0.1 the float is about 0.1000000015, too high, so the next one
// down, about 0.0999999940, is taken.
float roundedDown(double value) {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) > value) f = std::nextafter(f, -std::numeric_limits<float>::infinity());
  return f;
}

// The counterpart for maxima: 0.7 becomes about 0.6999999881, too low, so the next float up is
// used.
float roundedUp(double value) {
  float f = static_cast<float>(value);
  if (static_cast<double>(f) < value) f = std::nextafter(f, std::numeric_limits<float>::infinity());
  return f;
}

// Puts the lowest byte last, the order the R-tree's nodes use: 51 in two bytes is 0, 51.
void storeBig(unsigned char* to, std::uint64_t value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) {
    to[i] = static_cast<unsigned char>(value & 0xff);
    value >>= 8;
  }
}

// One prepared statement, finalized at the end of its scope.
class Statement {
 public:
  Statement(sqlite3* db, const std::string& sql) {
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement_, nullptr) != SQLITE_OK) {
      statement_ = nullptr;
    }
  }
  // A copy would finalize the same statement twice.
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(statement_); }
  sqlite3_stmt* get() const { return statement_; }

  // Binds the integers (and a blob, when given), steps and resets.
  bool run(std::int64_t a, std::int64_t b) {
    sqlite3_bind_int64(statement_, 1, a);
    sqlite3_bind_int64(statement_, 2, b);
    return step();
  }
  // The blob is not copied; it has to last only until the step in this same call, so the caller
  // can reuse its buffer for the next node.
  bool run(std::int64_t a, const unsigned char* blob, int size) {
    sqlite3_bind_int64(statement_, 1, a);
    sqlite3_bind_blob(statement_, 2, blob, size, SQLITE_STATIC);
    return step();
  }
  // Steps with the values bound and resets.
  bool step() {
    const int result = sqlite3_step(statement_);
    sqlite3_reset(statement_);
    return result == SQLITE_DONE;
  }

 private:
  sqlite3_stmt* statement_ = nullptr;
};

// The text of the first column of the first row of `sql`, or "".
std::string firstText(sqlite3* db, const std::string& sql, bool& found) {
  // Tells a missing row from one whose text is empty or null.
  found = false;
  Statement query(db, sql);
  if (query.get() == nullptr || sqlite3_step(query.get()) != SQLITE_ROW) return {};
  found = true;
  const unsigned char* text = sqlite3_column_text(query.get(), 0);
  return text != nullptr ? reinterpret_cast<const char*>(text) : "";
}

}  // namespace

bool PackedRtree::prepare(GDALDataset& dataset, OGRLayer& layer, std::string& why) {
  db_ = static_cast<sqlite3*>(dataset.GetInternalHandle("SQLITE_HANDLE"));
  if (db_ == nullptr) {
    why = "GDAL nedava spojeni SQLite";
    return false;
  }
  const std::string table = layer.GetName();
  const std::string column = layer.GetGeometryColumn();
  rtree_ = "rtree_" + table + "_" + column;
  // GDAL makes the empty index with its triggers and registers it.
  OGRLayer* made = dataset.ExecuteSQL(
      ("SELECT CreateSpatialIndex(" + sqlText(table) + ", " + sqlText(column) + ")").c_str(),
      nullptr, nullptr);
  // The outcome of CreateSpatialIndex is judged below, by whether the index's root node exists.
  if (made != nullptr) dataset.ReleaseResultSet(made);
  bool found = false;
  const std::string size = firstText(
      db_, "SELECT length(data) FROM " + sqlName(rtree_ + "_node") + " WHERE nodeno = 1", found);
  if (!found) {
    why = "GDAL nevytvoril prostorovy index";
    return false;
  }
  // The node size fixes how many entries fit: 1228 bytes would give (1228 - 4) / 24 = 51.
  nodeCapacity_ = (std::atoi(size.c_str()) - kNodeHeader) / kEntryBytes;
  const std::string trigger = rtree_ + "_insert";
  trigger_ = firstText(db_,
                       "SELECT sql FROM sqlite_master WHERE type = 'trigger' AND name = " +
                           sqlText(trigger),
                       found);
  // With fewer than two entries a node, a level would have as many nodes as the one below, and the
  // tree would never narrow to a root.
  if (!found || nodeCapacity_ < 2) {
    why = "prostorovy index GDAL nema ocekavany tvar";
    return false;
  }
  // Without the trigger, inserted rows leave the index alone; its SQL is kept in trigger_ for
  // finish().
  return sqlRun(db_, "DROP TRIGGER " + sqlName(trigger), why);
}

void PackedRtree::add(std::int64_t fid, double minX, double maxX, double minY, double maxY) {
  entries_.push_back(
      Entry{fid, {roundedDown(minX), roundedUp(maxX), roundedDown(minY), roundedUp(maxY)}});
}

// Writes one level, depth 0 being the leaves, and leaves in `entries` one box for each node
// written, with the node's number as its id. That makes them the input of the next level.
bool PackedRtree::writeLevel(std::vector<Entry>& entries, int depth, std::int64_t& nextNode,
                             std::string& why) {
  const auto capacity = static_cast<std::size_t>(nodeCapacity_);
  const std::size_t n = entries.size();
  // For 1000 entries and a capacity of 51 this gives 20 nodes, 5 as the slice count and 255
  // entries a slice, so the slices hold 255, 255, 255 and 235.
  const std::size_t nodes = (n + capacity - 1) / capacity;
  const bool root = nodes == 1;
  // Sorted tiles: slices of whole nodes by X, each slice by Y.
  const auto centre = [](const Entry& e, int axis) {
    // The sum is twice the centre, which sorts the same way as the centre.
    return static_cast<double>(e.box[2 * axis]) + static_cast<double>(e.box[2 * axis + 1]);
  };
  const auto slices = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
  const std::size_t sliceEntries = slices * capacity;
  std::sort(entries.begin(), entries.end(),
            [&](const Entry& a, const Entry& b) { return centre(a, 0) < centre(b, 0); });
  for (std::size_t first = 0; first < n; first += sliceEntries) {
    const auto last = entries.begin() + static_cast<std::ptrdiff_t>(std::min(n, first + sliceEntries));
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(first), last,
              [&](const Entry& a, const Entry& b) { return centre(a, 1) < centre(b, 1); });
  }
  // Replaces, because GDAL's empty index already has a node 1.
  Statement node(db_, "INSERT OR REPLACE INTO " + sqlName(rtree_ + "_node") +
                          " (nodeno, data) VALUES (?, ?)");
  // A leaf's entries are features, recorded with their leaf; higher up they are nodes, recorded
  // with their parent.
  Statement owner(db_, depth == 0 ? "INSERT INTO " + sqlName(rtree_ + "_rowid") +
                                        " (rowid, nodeno) VALUES (?, ?)"
                                  : "INSERT INTO " + sqlName(rtree_ + "_parent") +
                                        " (nodeno, parentnode) VALUES (?, ?)");
  if (node.get() == nullptr || owner.get() == nullptr) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  const int blobSize = kNodeHeader + nodeCapacity_ * kEntryBytes;
  std::vector<unsigned char> blob(static_cast<std::size_t>(blobSize));
  std::vector<Entry> above;
  for (std::size_t first = 0; first < n; first += capacity) {
    const std::size_t count = std::min(capacity, n - first);
    // The root has to be node 1, where a search starts; other nodes are numbered from 2 in the
    // order written.
    const std::int64_t number = root ? 1 : nextNode++;
    // The buffer is reused, so a part-filled node would otherwise carry entries of the one before.
    std::fill(blob.begin(), blob.end(), 0);
    // Only the root's header holds the depth of the tree.
    storeBig(blob.data(), root ? static_cast<std::uint64_t>(depth) : 0, 2);
    storeBig(blob.data() + 2, count, 2);
    Entry bounds{number, {entries[first].box[0], entries[first].box[1], entries[first].box[2],
                          entries[first].box[3]}};
    for (std::size_t k = 0; k < count; ++k) {
      const Entry& e = entries[first + k];
      unsigned char* at = blob.data() + kNodeHeader + k * kEntryBytes;
      storeBig(at, static_cast<std::uint64_t>(e.id), 8);
      for (int c = 0; c < 4; ++c) {
        std::uint32_t bits = 0;
        // The float's bits are taken as an integer, so that storeBig can order the bytes.
        std::memcpy(&bits, &e.box[c], 4);
        storeBig(at + 8 + 4 * c, bits, 4);
      }
      bounds.box[0] = std::min(bounds.box[0], e.box[0]);
      bounds.box[1] = std::max(bounds.box[1], e.box[1]);
      bounds.box[2] = std::min(bounds.box[2], e.box[2]);
      bounds.box[3] = std::max(bounds.box[3], e.box[3]);
      if (depth == 0) {
        // Kept for later, because here the features come in the order of the tiles.
        leaves_.emplace_back(e.id, number);
      } else if (!owner.run(e.id, number)) {
        why = sqlite3_errmsg(db_);
        return false;
      }
    }
    if (!node.run(number, blob.data(), blobSize)) {
      why = sqlite3_errmsg(db_);
      return false;
    }
    above.push_back(bounds);
  }
  entries = std::move(above);
  // The remaining steps are for the leaves' features; higher levels have recorded their parents
  // above.
  if (depth > 0) return true;
  // The leaf of each feature, in the order of the fids: the table's B-tree
  // then grows at its end, several times faster than in the tiles' order;
  // kBatch rows a statement share its cost.
  std::sort(leaves_.begin(), leaves_.end());
  std::string batchSql = "INSERT INTO " + sqlName(rtree_ + "_rowid") + " (rowid, nodeno) VALUES ";
  for (std::size_t r = 0; r < kBatch; ++r) batchSql += r > 0 ? ", (?, ?)" : "(?, ?)";
  Statement batch(db_, batchSql);
  if (batch.get() == nullptr) {
    why = sqlite3_errmsg(db_);
    return false;
  }
  std::size_t done = 0;
  for (; done + kBatch <= leaves_.size(); done += kBatch) {
    for (std::size_t r = 0; r < kBatch; ++r) {
      // Row r has parameters 2r + 1 and 2r + 2, so row 1 binds 3 and 4.
      sqlite3_bind_int64(batch.get(), static_cast<int>(2 * r + 1), leaves_[done + r].first);
      sqlite3_bind_int64(batch.get(), static_cast<int>(2 * r + 2), leaves_[done + r].second);
    }
    if (!batch.step()) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  // What does not fill a batch goes in singly: of 130 leaves, the last two.
  for (; done < leaves_.size(); ++done) {
    if (!owner.run(leaves_[done].first, leaves_[done].second)) {
      why = sqlite3_errmsg(db_);
      return false;
    }
  }
  // Swapping with an empty vector frees the memory, which clear() would keep.
  std::vector<std::pair<std::int64_t, std::int64_t>>().swap(leaves_);
  return true;
}

bool PackedRtree::finish(std::string& why) {
  if (!sqlRun(db_, "BEGIN", why)) return false;
  // Number 1 is held back for the root, which is written last.
  std::int64_t nextNode = 2;
  bool written = true;
  // With no entries the loop does not run, and the empty root made by GDAL stays.
  for (int depth = 0; written && !entries_.empty(); ++depth) {
    // Taken before writeLevel() replaces the entries. With 1000 entries and a capacity of 51,
    // depth 0 writes nodes 2 to 21, and the 20 boxes left fit into the root at depth 1.
    const bool top = entries_.size() <= static_cast<std::size_t>(nodeCapacity_);
    written = writeLevel(entries_, depth, nextNode, why);
    if (top) break;
  }
  std::vector<Entry>().swap(entries_);
  // The trigger returns in the same transaction as the nodes, so a failure undoes both. The
  // rollback's own message goes to `ignored`, which keeps the first reason in `why`.
  if (!written || !sqlRun(db_, trigger_, why) || !sqlRun(db_, "COMMIT", why)) {
    std::string ignored;
    sqlRun(db_, "ROLLBACK", ignored);
    return false;
  }
  return true;
}

}  // namespace orvidan::num
