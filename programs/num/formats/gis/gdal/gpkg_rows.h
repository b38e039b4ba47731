// The points of a GeoPackage layer inserted straight through GDAL's SQLite
// connection: one prepared statement for every row, each geometry the
// format's blob ("GP", version 0, little-endian flags without an envelope,
// the layer's srs_id, then ISO WKB of a point, with Z where the layer has
// heights), the fields bound by type. GDAL's own feature writing costs about
// three times as much a point. GDAL has made the table, its fields and the
// feature-count triggers, which count these rows too; the layer's extent in
// gpkg_contents is set here afterwards. Each row's fid goes to the layer's
// packed spatial index.
//
// Borrows the dataset's connection and the caller's arrays for the call;
// one thread.
#pragma once

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstddef>
#include <span>
#include <string>

#include "gpkg_rtree.h"

namespace orvidan::num {

class TextColumn;

// One field's values, in the order of the layer's fields: numbers (NaN is
// null) or, where `texts` is given, texts (none is null).
struct GpkgColumn {
  const double* values;
  bool integral;  // written as an integer
  const TextColumn* texts = nullptr;
};

// Inserts `count` points (xs[i], ys[i], zs[i] when zs is given) with their
// `columns` into `layer`. False with the reason in `why`; a point with a NaN
// or infinite X or Y is refused, naming it.
bool insertGpkgPoints(GDALDataset& dataset, OGRLayer& layer, const double* xs, const double* ys,
                      const double* zs, std::span<const GpkgColumn> columns, std::size_t count,
                      PackedRtree& rtree, std::string& why);

}  // namespace orvidan::num
