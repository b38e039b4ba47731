// Reading a point layer of any vector source GDAL opens.
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>
#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <strings.h>
#include <vector>

#include "count_words.h"
#include "gis_format.h"
#include "gdal_session.h"
#include "gis_crs.h"
#include "messages.h"
#include "number_text.h"

namespace orvidan::num {
namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// True when GDAL will read `path` as a CSV file: GDAL's "CSV:" prefix or the
// extension .csv or .tsv.
bool isGdalCsv(const char* path) {
  if (std::strncmp(path, "CSV:", 4) == 0) return true;
  const char* dot = std::strrchr(path, '.');
  return dot != nullptr && (::strcasecmp(dot, ".csv") == 0 || ::strcasecmp(dot, ".tsv") == 0);
}

// The Czech name of a geometry type, whatever its Z and M: the common ones
// in words, any other by GDAL's name.
const char* geometryTypeName(OGRwkbGeometryType type) {
  switch (wkbFlatten(type)) {
    case wkbPoint: return "bod";
    case wkbMultiPoint: return "multibod";
    case wkbLineString: return "linie";
    case wkbMultiLineString: return "multilinie";
    case wkbPolygon: return "polygon";
    case wkbMultiPolygon: return "multipolygon";
    case wkbGeometryCollection: return "kolekce geometrii";
    default: return OGRGeometryTypeToName(type);
  }
}

// The names of the layers of `dataset`, separated by ", ".
std::string layerNames(GDALDataset& dataset) {
  std::string names;
  for (OGRLayer* layer : dataset.GetLayers()) {
    if (!names.empty()) names += ", ";
    names += layer->GetName();
  }
  return names;
}

// The layer to read, or null after reporting why there is none.
OGRLayer* chosenLayer(GDALDataset& dataset, const char* path, const char* name) {
  const int count = dataset.GetLayerCount();
  if (count == 0) {
    reportError("soubor '%s' neobsahuje zadnou vrstvu", path);
    return nullptr;
  }
  if (name != nullptr) {
    OGRLayer* layer = dataset.GetLayerByName(name);
    if (layer == nullptr) {
      reportError("soubor '%s' nema vrstvu '%s'; jeho vrstvy: %s", path, name,
                  layerNames(dataset).c_str());
    }
    return layer;
  }
  if (count == 1) return dataset.GetLayer(0);
  // Of several layers the only one that may hold points (points, multipoints
  // or geometry of any type) is read, as the points beside the chains of a
  // trace's result.
  OGRLayer* points = nullptr;
  int pointLayers = 0;
  for (OGRLayer* layer : dataset.GetLayers()) {
    const OGRwkbGeometryType flat = wkbFlatten(layer->GetGeomType());
    if (flat == wkbPoint || flat == wkbMultiPoint || flat == wkbUnknown) {
      points = layer;
      ++pointLayers;
    }
  }
  if (pointLayers == 1) return points;
  reportError("soubor '%s' ma %d %s (%s), %s: zvolte jednu volbou --layer", path, count,
              countForm(count, kLayerWords), layerNames(dataset).c_str(),
              pointLayers == 0 ? "zadna z nich nenese body" : "body nese vic z nich");
  return nullptr;
}

// The layer's coordinate reference system as WKT, empty when it has none.
std::string crsOf(OGRLayer& layer) {
  const OGRSpatialReference* crs = layer.GetSpatialRef();
  return crs == nullptr || isUndefinedSystem(*crs) ? std::string() : wktOf(*crs);
}

// Streams the features of one layer into a consumer.
class LayerReader {
 public:
  LayerReader(const char* path, OGRLayer& layer, PointConsumer& consumer, GdalMessages& messages)
      : path_(path), layer_(layer), consumer_(consumer), messages_(messages) {}

  bool read() {
    const OGRwkbGeometryType type = layer_.GetGeomType();
    if (layer_.GetLayerDefn()->GetGeomFieldCount() == 0) {
      reportError("vrstva '%s' souboru '%s' nema geometrii%s", layer_.GetName(), path_,
                  isGdalCsv(path_) ? " (CSV: chybi sloupec WKT nebo sloupce X a Y)" : "");
      return false;
    }
    const OGRwkbGeometryType flat = wkbFlatten(type);
    if (flat != wkbPoint && flat != wkbMultiPoint && flat != wkbUnknown) {
      refuse(type, -1);
      return false;
    }
    layer_.ResetReading();
    messages_.clearError();
    OGRFeatureUniquePtr first(layer_.GetNextFeature());
    // A layer of mixed geometry tells the dimension by its first feature.
    bool hasZ = wkbHasZ(type) != 0;
    if (flat == wkbUnknown && first != nullptr && first->GetGeometryRef() != nullptr) {
      hasZ = first->GetGeometryRef()->Is3D() != 0;
    }
    if (!begin(hasZ)) return false;
    for (OGRFeatureUniquePtr feature = std::move(first); feature != nullptr;
         feature.reset(layer_.GetNextFeature())) {
      if (!take(*feature)) return false;
    }
    if (messages_.hasError()) {
      reportError("soubor '%s', vrstva '%s': chyba cteni: %s", path_, layer_.GetName(),
                  messages_.lastError());
      return false;
    }
    if (skipped_ > 0) {
      reportWarning("soubor '%s', vrstva '%s': %lld %s bez geometrie %s", path_,
                    layer_.GetName(), skipped_, countForm(skipped_, kFeatureWords),
                    countForm(skipped_, {"vynechan", "vynechany", "vynechano"}));
    }
    return true;
  }

 private:
  // Tells the consumer the attributes: "z" from the geometry, then every
  // numeric and String field (a field "z" gives way to the geometry's
  // heights; without them it holds heights, a String one read as numbers).
  bool begin(bool hasZ) {
    SourceInfo info;
    hasZ_ = hasZ;
    if (hasZ) {
      info.attributes.emplace_back("z");
      info.kinds.push_back(AttributeKind::measure);
    }
    const OGRFeatureDefn& definition = *layer_.GetLayerDefn();
    for (int i = 0; i < definition.GetFieldCount(); ++i) {
      const OGRFieldDefn& field = *definition.GetFieldDefn(i);
      const OGRFieldType fieldType = field.GetType();
      if (fieldType != OFTInteger && fieldType != OFTInteger64 && fieldType != OFTReal &&
          fieldType != OFTString) {
        continue;
      }
      const bool heights = std::strcmp(field.GetNameRef(), "z") == 0;
      if (hasZ && heights) continue;
      info.attributes.emplace_back(field.GetNameRef());
      // Integer fields hold codes and counts, Real fields measures, String
      // fields texts.
      const bool text = fieldType == OFTString && !heights;
      AttributeKind kind = AttributeKind::measure;
      if (text) {
        kind = AttributeKind::text;
      } else if (fieldType == OFTInteger || fieldType == OFTInteger64) {
        kind = AttributeKind::code;
      }
      info.kinds.push_back(kind);
      fields_.push_back(i);
      texts_.push_back(text);
      anyText_ = anyText_ || text;
      numberText_.push_back(fieldType == OFTString && heights);
    }
    info.crsWkt = crsOf(layer_);
    values_.assign(info.attributes.size(), kMissing);
    if (anyText_) pointTexts_.assign(info.attributes.size(), {});
    return consumer_.begin(info);
  }

  bool take(OGRFeature& feature) {
    const OGRGeometry* geometry = feature.GetGeometryRef();
    if (geometry == nullptr || geometry->IsEmpty()) {
      ++skipped_;
      return true;
    }
    const std::size_t first = hasZ_ ? 1 : 0;
    for (std::size_t f = 0; f < fields_.size(); ++f) {
      const int field = fields_[f];
      const bool present = feature.IsFieldSetAndNotNull(field) != 0;
      if (texts_[f]) {
        // GDAL keeps the text in the feature, which outlives the points.
        pointTexts_[first + f] = present ? feature.GetFieldAsString(field) : "";
      } else if (numberText_[f]) {
        double value = kMissing;
        if (present && !parseNumber(feature.GetFieldAsString(field), value)) value = kMissing;
        values_[first + f] = value;
      } else {
        values_[first + f] = present ? feature.GetFieldAsDouble(field) : kMissing;
      }
    }
    switch (wkbFlatten(geometry->getGeometryType())) {
      case wkbPoint:
        return emit(*geometry->toPoint());
      case wkbMultiPoint:
        for (const OGRPoint* member : *geometry->toMultiPoint()) {
          if (!member->IsEmpty() && !emit(*member)) return false;
        }
        return true;
      default:
        refuse(geometry->getGeometryType(), feature.GetFID());
        return false;
    }
  }

  bool emit(const OGRPoint& point) {
    if (hasZ_) values_[0] = point.Is3D() ? point.getZ() : kMissing;
    return consumer_.point(point.getX(), point.getY(), values_, pointTexts_);
  }

  void refuse(OGRwkbGeometryType type, GIntBig feature) {
    const char* typeName = geometryTypeName(type);
    if (feature == OGRNullFID || feature < 0) {
      reportError("vrstva '%s' souboru '%s' ma geometrii typu %s; cist lze jen body a multibody",
                  layer_.GetName(), path_, typeName);
    } else {
      reportError("vrstva '%s' souboru '%s': prvek %lld ma geometrii typu %s; cist lze jen body "
                  "a multibody", layer_.GetName(), path_, static_cast<long long>(feature),
                  typeName);
    }
  }

  const char* path_;
  OGRLayer& layer_;
  PointConsumer& consumer_;
  GdalMessages& messages_;
  bool hasZ_ = false;
  std::vector<int> fields_;     // the field of each attribute after "z"
  std::vector<bool> texts_;     // for each field: a text attribute
  std::vector<bool> numberText_;  // for each field: a String field of heights
  bool anyText_ = false;
  std::vector<double> values_;  // the attributes of the current feature
  std::vector<std::string_view> pointTexts_;  // their texts; empty without text attributes
  long long skipped_ = 0;       // features without geometry
};

}  // namespace

bool readGis(const char* path, const char* layerName, PointConsumer& consumer) {
  GdalMessages messages;
  registerGdalDrivers();
  CPLStringList openOptions;
  if (isGdalCsv(path)) {
    // The spellings of the coordinate columns that orvidan-num's text import
    // knows, and numeric columns read as numbers.
    openOptions.SetNameValue("X_POSSIBLE_NAMES", "x,e,east,easting,lon,long,longitude");
    openOptions.SetNameValue("Y_POSSIBLE_NAMES", "y,n,north,northing,lat,latitude");
    openOptions.SetNameValue("Z_POSSIBLE_NAMES", "z,h,height,elevation,alt,altitude");
    openOptions.SetNameValue("KEEP_GEOM_COLUMNS", "NO");
    openOptions.SetNameValue("AUTODETECT_TYPE", "YES");
  }
  GDALDatasetUniquePtr dataset(GDALDataset::Open(
      path, GDAL_OF_VECTOR | GDAL_OF_READONLY | GDAL_OF_VERBOSE_ERROR, nullptr,
      openOptions.List()));
  if (dataset == nullptr) {
    const char* file = std::strncmp(path, "CSV:", 4) == 0 ? path + 4 : path;
    struct stat status {};
    if (std::strncmp(file, "/vsi", 4) != 0 && ::stat(file, &status) != 0) {
      reportError("soubor '%s' nelze otevrit: %s", path, describeSystemError(errno));
    } else {
      reportError("soubor '%s' nelze cist jako vrstvu GIS: %s", path, messages.lastError());
    }
    return false;
  }
  OGRLayer* layer = chosenLayer(*dataset, path, layerName);
  if (layer == nullptr) return false;
  LayerReader reader(path, *layer, consumer, messages);
  const bool read = reader.read();
  messages.reportWarnings();
  return read;
}

}  // namespace orvidan::num
