// PackedRtree: the spatial index of one GeoPackage layer (the SQLite R-tree
// rtree_TABLE_GEOM that the format's readers use), written at once from the
// boxes of all its features instead of one insertion a feature, which costs
// SQLite about 15 microseconds a point. GDAL creates the index while the
// layer is empty (so that its tables, triggers and registration are GDAL's
// own); the trigger that would insert each new feature is set aside while
// the features go in and put back once the packed tree is written.
//
// The tree is packed by sorted tiles: the boxes are sorted by X into
// vertical slices and each slice by Y into full nodes, and each level above
// is packed alike from the nodes below, up to the root, node 1. A node holds
// as many entries as the R-tree's node size allows, each an 8-byte number
// and the box as four 32-bit floats rounded outwards, big-endian, as SQLite
// stores them.
//
// The object borrows the dataset's SQLite connection, which must outlive it;
// one thread.
#pragma once

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace orvidan::num {

class PackedRtree {
 public:
  // Before the layer's first feature. False with GDAL's or SQLite's reason
  // in `why`.
  bool prepare(GDALDataset& dataset, OGRLayer& layer, std::string& why);

  // The box of the feature `fid`, in the order the features were written.
  void add(std::int64_t fid, double minX, double maxX, double minY, double maxY);

  // After the layer's last feature (outside any transaction of GDAL's).
  // False with the reason in `why`.
  bool finish(std::string& why);

 private:
  struct Entry {
    std::int64_t id;  // a feature's fid in a leaf, a node's number above
    float box[4];     // minX, maxX, minY, maxY, rounded outwards
  };
  bool writeLevel(std::vector<Entry>& entries, int depth, std::int64_t& nextNode,
                  std::string& why);

  sqlite3* db_ = nullptr;
  std::string rtree_;    // the R-tree's name
  std::string trigger_;  // the insert trigger's SQL, set aside
  int nodeCapacity_ = 0;
  std::vector<Entry> entries_;
  std::vector<std::pair<std::int64_t, std::int64_t>> leaves_;  // fid, its leaf node
};

}  // namespace orvidan::num
