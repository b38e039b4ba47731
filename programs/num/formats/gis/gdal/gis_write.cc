// Writing a point layer through GDAL, the format chosen by the extension, into
// the staged file the program gives, which the program puts in place.
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "count_words.h"
#include "gis_format.h"
#include "gdal_session.h"
#include "gis_crs.h"
#include "gpkg_rows.h"
#include "gpkg_rtree.h"
#include "messages.h"

namespace orvidan::num {
namespace {

// Features written between commits, where the format has transactions.
constexpr std::size_t kFeaturesPerTransaction = 100000;

// How a format holds a point without a height in a layer with heights.
enum class Heightless {
  nan,   // Z is NaN
  flat,  // the point has two coordinates (GeoJSON has no NaN)
  zero,  // Z is 0, with a warning: a shapefile holds neither
};

struct GisFormat {
  const char* extension;
  const char* driver;
  Heightless heightless;
};

constexpr GisFormat kFormats[] = {
    {".gpkg", "GPKG", Heightless::nan},
    {".shp", "ESRI Shapefile", Heightless::zero},
    {".geojson", "GeoJSON", Heightless::flat},
    {".fgb", "FlatGeobuf", Heightless::nan},
};

const GisFormat* formatOf(const char* path) {
  const char* dot = std::strrchr(path, '.');
  if (dot == nullptr) return nullptr;
  for (const GisFormat& format : kFormats) {
    if (::strcasecmp(dot, format.extension) == 0) return &format;
  }
  return nullptr;
}

// The layer's name: the target's file name without folder and extension.
std::string layerNameOf(const char* path) {
  const char* slash = std::strrchr(path, '/');
  std::string name = slash == nullptr ? path : slash + 1;
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// Whether attribute `a` of `table` is a text. The library shares the
// table's layout, not its code: it calls no member function of PointTable,
// whose type information (which a sanitizer's checks of such calls need)
// is the program's.
bool isText(const PointTable& table, std::size_t a) {
  return kindOf(table.info, a) == AttributeKind::text;
}

// The type of the field of attribute `a`: a text is String; a code (the
// centroids' "count" and "chain", a LAS classification, an Integer field
// read) is Integer (Integer64 beyond 32 bits) when every value is a whole
// number or missing; every other attribute is Real.
OGRFieldType fieldTypeOf(const PointTable& table, std::size_t a) {
  if (isText(table, a)) return OFTString;
  const std::string& name = table.info.attributes[a];
  if (name != "count" && name != "chain" && kindOf(table.info, a) != AttributeKind::code) {
    return OFTReal;
  }
  constexpr double kWhole = 9007199254740992.0;  // 2^53: every integer below is exact
  bool narrow = true;
  for (const double value : table.values[a]) {
    if (std::isnan(value)) continue;
    if (!(std::fabs(value) <= kWhole) || std::trunc(value) != value) return OFTReal;
    narrow = narrow && std::fabs(value) <= 2147483647.0;
  }
  return narrow ? OFTInteger : OFTInteger64;
}

// Writes the whole table as one layer into the new dataset `dataset`.
class LayerWriter {
 public:
  LayerWriter(const char* path, const PointTable& table, GdalMessages& messages)
      : path_(path), table_(table), messages_(messages) {}

  bool write(GDALDataset& dataset, const GisFormat& format) {
    OGRSpatialReference& crs = crs_;
    // A GeoPackage layer without a system would be read as one of "undefined
    // geographic" coordinates; the field's are planar, so it gets GDAL's
    // undefined Cartesian system (srs_id -1). Other formats say nothing.
    hasCrs_ = !table_.info.crsWkt.empty() || std::strcmp(format.driver, "GPKG") == 0;
    if (table_.info.crsWkt.empty() && hasCrs_) {
      crs.SetLocalCS(kUndefinedCartesian);
    } else if (!table_.info.crsWkt.empty()) {
      if (!spatialReferenceOf(table_.info.crsWkt, crs)) {
        reportError("soubor '%s': souradnicovy system nelze pouzit: %s", path_,
                    messages_.lastError());
        return false;
      }
      crs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
      // GeoJSON names its system by an EPSG code only, and says nothing of
      // one without; a reader then takes the points for WGS 84.
      const char* authority = crs.GetAuthorityName(nullptr);
      if (std::strcmp(format.driver, "GeoJSON") == 0 &&
          (authority == nullptr || ::strcasecmp(authority, "EPSG") != 0)) {
        reportWarning("soubor '%s': GeoJSON uchova jen souradnicovy system s kodem EPSG; "
                      "tento system se do souboru nezapise", path_);
      }
    }
    const auto& names = table_.info.attributes;
    for (std::size_t a = 0; a < names.size(); ++a) {
      if (names[a] == "z" && !isText(table_, a)) {
        z_ = static_cast<int>(a);
      } else {
        fields_.push_back(a);
      }
    }
    CPLStringList options;
    // Every double as it is: 17 significant digits in text formats, and the
    // points in the table's order (a FlatGeobuf index would sort them; GDAL
    // writes no file at all for an empty layer without one).
    if (std::strcmp(format.driver, "GeoJSON") == 0) options.SetNameValue("SIGNIFICANT_FIGURES", "17");
    if (std::strcmp(format.driver, "FlatGeobuf") == 0 && !table_.xs.empty()) {
      options.SetNameValue("SPATIAL_INDEX", "NO");
    }
    // GeoPackage's spatial index is packed at the end (gpkg_rtree.h), not
    // grown a feature at a time.
    const bool packed = std::strcmp(format.driver, "GPKG") == 0;
    if (packed) options.SetNameValue("SPATIAL_INDEX", "NO");
    // A shapefile's texts stay UTF-8 (GDAL would recode them to Latin-1),
    // its .cpg saying so; one without texts gets no .cpg.
    const bool shapefile = std::strcmp(format.driver, "ESRI Shapefile") == 0;
    bool texts = false;
    for (std::size_t a = 0; a < names.size(); ++a) texts = texts || isText(table_, a);
    if (shapefile && texts) options.SetNameValue("ENCODING", "UTF-8");
    OGRLayer* layer = dataset.CreateLayer(layerNameOf(path_).c_str(), hasCrs_ ? &crs : nullptr,
                                          z_ >= 0 ? wkbPoint25D : wkbPoint, options.List());
    if (layer == nullptr) return failed("vrstvu nelze vytvorit");
    for (std::size_t a : fields_) {
      const OGRFieldType type = fieldTypeOf(table_, a);
      integral_.push_back(type != OFTReal);
      OGRFieldDefn field(names[a].c_str(), type);
      // A shapefile's text field is as wide as its longest text, at most the
      // 254 bytes of a dBase field (GDAL cuts a longer one, with a warning).
      if (type == OFTString && shapefile) {
        field.SetWidth(
            static_cast<int>(std::clamp<std::size_t>(table_.texts[a].longestWord(), 1, 254)));
      }
      if (layer->CreateField(&field) != OGRERR_NONE) {
        reportError("soubor '%s': pole '%s' nelze vytvorit: %s", path_, names[a].c_str(),
                    messages_.lastError());
        return false;
      }
      const OGRFeatureDefn* definition = layer->GetLayerDefn();
      const char* written =
          definition->GetFieldDefn(definition->GetFieldCount() - 1)->GetNameRef();
      if (names[a] != written) {
        renamed_.append(renamed_.empty() ? "" : ", ").append(names[a]).append(" -> ").append(written);
      }
    }
    std::string why;
    PackedRtree rtree;
    if (packed && !rtree.prepare(dataset, *layer, why)) return failedWith("prostorovy index", why);
    if (packed) {
      // GeoPackage rows go in straight through SQLite (gpkg_rows.h).
      std::vector<GpkgColumn> columns;
      for (std::size_t f = 0; f < fields_.size(); ++f) {
        const std::size_t a = fields_[f];
        columns.push_back(GpkgColumn{table_.values[a].data(), integral_[f],
                                     isText(table_, a) ? &table_.texts[a] : nullptr});
      }
      const double* zs = z_ >= 0 ? table_.values[static_cast<std::size_t>(z_)].data() : nullptr;
      if (!insertGpkgPoints(dataset, *layer, table_.xs.data(), table_.ys.data(), zs, columns,
                            table_.xs.size(), rtree, why)) {
        return failedWith("bod nelze zapsat", why);
      }
      if (!rtree.finish(why)) return failedWith("prostorovy index", why);
    } else if (!writeFeatures(dataset, *layer, format.heightless)) {
      return false;
    }
    if (zeroHeights_ > 0) {
      reportWarning("soubor '%s': %lld %s bez vysky %s s vyskou 0 (shapefile chybejici "
                    "vysku neuchova)", path_, zeroHeights_, countForm(zeroHeights_, kPointWords),
                    countForm(zeroHeights_, {"zapsan", "zapsany", "zapsano"}));
    }
    return true;
  }

 private:
  bool writeFeatures(GDALDataset& dataset, OGRLayer& layer, Heightless heightless) {
    OGRFeature feature(layer.GetLayerDefn());
    auto* point = new OGRPoint();
    feature.SetGeometryDirectly(point);
    const bool transactions = dataset.StartTransaction() == OGRERR_NONE;
    const std::size_t count = table_.xs.size();
    for (std::size_t i = 0; i < count; ++i) {
      point->setX(table_.xs[i]);
      point->setY(table_.ys[i]);
      if (z_ >= 0) {
        const double z = table_.values[static_cast<std::size_t>(z_)][i];
        if (!std::isnan(z) || heightless == Heightless::nan) {
          point->setZ(z);
        } else if (heightless == Heightless::flat) {
          point->flattenTo2D();
        } else {
          point->setZ(0.0);
          ++zeroHeights_;
        }
      }
      for (std::size_t f = 0; f < fields_.size(); ++f) {
        const std::size_t a = fields_[f];
        if (isText(table_, a)) {
          const std::string_view text = table_.texts[a].text(i);
          if (text.empty()) {
            feature.SetFieldNull(static_cast<int>(f));
          } else {
            text_.assign(text);
            feature.SetField(static_cast<int>(f), text_.c_str());
          }
          continue;
        }
        const double value = table_.values[a][i];
        if (std::isnan(value)) {
          feature.SetFieldNull(static_cast<int>(f));
        } else if (integral_[f]) {
          feature.SetField(static_cast<int>(f), static_cast<GIntBig>(value));
        } else {
          feature.SetField(static_cast<int>(f), value);
        }
      }
      feature.SetFID(OGRNullFID);
      if (layer.CreateFeature(&feature) != OGRERR_NONE) {
        if (transactions) dataset.RollbackTransaction();
        return failed("bod nelze zapsat");
      }
      if (transactions && (i + 1) % kFeaturesPerTransaction == 0) {
        if (dataset.CommitTransaction() != OGRERR_NONE ||
            dataset.StartTransaction() != OGRERR_NONE) {
          return failed("zapis selhal");
        }
      }
    }
    if (transactions && dataset.CommitTransaction() != OGRERR_NONE) return failed("zapis selhal");
    return true;
  }

 public:
  // The fields that the driver named otherwise than their attributes, as
  // "name -> field name, ...", once write() has made them; empty for none.
  const std::string& renamed() const { return renamed_; }

  // Writes each chain of centroids, records [restarts[c], restarts[c + 1]),
  // as one LineString feature of a second layer NAME_chains with the field
  // "chain". A chain of one centroid is no line: it is left out (the
  // centroid is in the points layer with its chain number).
  bool writeChains(GDALDataset& dataset, std::span<const std::int64_t> restarts) {
    OGRLayer* layer = dataset.CreateLayer((layerNameOf(path_) + "_chains").c_str(),
                                          hasCrs_ ? &crs_ : nullptr, wkbLineString, nullptr);
    if (layer == nullptr) return failed("vrstvu retezcu nelze vytvorit");
    OGRFieldDefn field("chain", OFTInteger64);
    if (layer->CreateField(&field) != OGRERR_NONE) return failed("pole 'chain' nelze vytvorit");
    std::string why;
    PackedRtree rtree;
    if (!rtree.prepare(dataset, *layer, why)) return failedWith("prostorovy index", why);
    const bool transactions = dataset.StartTransaction() == OGRERR_NONE;
    const auto records = static_cast<std::int64_t>(table_.xs.size());
    for (std::size_t c = 0; c < restarts.size(); ++c) {
      const std::int64_t first = restarts[c];
      const std::int64_t last = c + 1 < restarts.size() ? restarts[c + 1] : records;
      if (last - first < 2) continue;
      OGRFeature feature(layer->GetLayerDefn());
      auto* line = new OGRLineString();
      for (std::int64_t r = first; r < last; ++r) {
        line->addPoint(table_.xs[static_cast<std::size_t>(r)], table_.ys[static_cast<std::size_t>(r)]);
      }
      OGREnvelope box;
      line->getEnvelope(&box);
      feature.SetGeometryDirectly(line);
      feature.SetField(0, static_cast<GIntBig>(c));
      if (layer->CreateFeature(&feature) != OGRERR_NONE) {
        if (transactions) dataset.RollbackTransaction();
        return failed("retezec nelze zapsat");
      }
      rtree.add(feature.GetFID(), box.MinX, box.MaxX, box.MinY, box.MaxY);
    }
    if (transactions && dataset.CommitTransaction() != OGRERR_NONE) return failed("zapis selhal");
    if (!rtree.finish(why)) return failedWith("prostorovy index", why);
    return true;
  }

 private:
  bool failed(const char* what) { return failedWith(what, messages_.lastError()); }
  bool failedWith(const char* what, const std::string& why) {
    reportError("soubor '%s': %s: %s", path_, what, why.c_str());
    return false;
  }

  const char* path_;
  const PointTable& table_;
  GdalMessages& messages_;
  OGRSpatialReference crs_;          // the table's system, once write() has read it
  bool hasCrs_ = false;              // the layers get crs_
  int z_ = -1;                       // the attribute of the heights, or -1
  std::vector<std::size_t> fields_;  // the attributes written as fields
  std::vector<bool> integral_;       // for each field: written as an integer
  std::string text_;                 // a text being written, ended by a NUL
  std::string renamed_;              // "name -> field name, ..." of the fields the driver renamed
  long long zeroHeights_ = 0;        // points without a height written with Z = 0
};

}  // namespace

bool writeGisStaged(const char* path, const char* staged, const PointTable& table,
                    const std::span<const std::int64_t>* restarts) {
  const GisFormat* format = formatOf(path);
  if (format == nullptr) {
    reportError("soubor '%s': neznamy format GIS pro zapis (pripony .gpkg, .shp, .geojson, .fgb)",
                path);
    return false;
  }
  GdalMessages messages;
  registerGdalDrivers();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName(format->driver);
  if (driver == nullptr) {
    reportError("soubor '%s': GDAL teto sestavy nema ovladac %s", path, format->driver);
    return false;
  }
  std::string renamed;
  {
    GDALDatasetUniquePtr dataset(driver->Create(staged, 0, 0, 0, GDT_Unknown, nullptr));
    if (dataset == nullptr) {
      reportError("soubor '%s' nelze vytvorit: %s", path, messages.lastError());
      return false;
    }
    LayerWriter writer(path, table, messages);
    if (!writer.write(*dataset, *format)) return false;
    renamed = writer.renamed();
    if (restarts != nullptr && std::strcmp(format->driver, "GPKG") == 0 &&
        !writer.writeChains(*dataset, *restarts)) {
      return false;
    }
    messages.clearError();
    dataset.reset();
    // Closing writes what the drivers keep until the end (indexes, headers).
    if (messages.hasError()) {
      reportError("soubor '%s': zapis selhal: %s", path, messages.lastError());
      return false;
    }
  }
  messages.reportWarnings();
  if (!renamed.empty()) {
    reportWarning("soubor '%s': format %s zmenil jmena poli: %s", path, format->driver,
                  renamed.c_str());
  }
  if (restarts != nullptr && std::strcmp(format->driver, "GPKG") != 0) {
    reportWarning("soubor '%s': format %s uchova jen jednu vrstvu, retezce se nezapisi "
                  "(vrstvu retezcu ma GeoPackage, .gpkg)",
                  path, format->driver);
  }
  return true;
}

}  // namespace orvidan::num
