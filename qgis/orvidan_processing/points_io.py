"""The algorithms' points in and out.

In: the INPUT parameter as orvidan.Points and its coordinate system. A file
of the companion's own formats (LAS, a point file, text) is read by the
companion's readers (orvidan.read); a layer, or any other file QGIS opens,
through Processing (its selected features only where the user asked), as
the companion's GIS reader reads a layer: X and Y of every point and every
part of a multipoint, Z as "z" where the layer has heights, every numeric
field as an attribute (NULL as NaN), every string field as a text attribute
(NULL and empty strings as None), features without geometry skipped.

Out: orvidan.Points into a Processing feature sink, and the chains of a trace
as lines, the fields and geometry as the companion writes a GIS target:
count, chain and the codes as integers, texts as strings, every other
attribute as a real number, "z" as the points' heights.
"""
import math
import os

import numpy

from qgis.PyQt.QtCore import QVariant
from qgis.core import (NULL, QgsCoordinateReferenceSystem, QgsFeature, QgsFeatureSink, QgsField,
                       QgsFields, QgsGeometry, QgsLineString, QgsPoint, QgsProcessingException,
                       QgsProcessingFeatureSourceDefinition, QgsProcessingUtils,
                       QgsWkbTypes)

import orvidan

#: The extensions of the files that the companion reads itself.
COMPANION_EXTENSIONS = (".las", ".num", ".txt", ".csv", ".tsv", ".xyz")

_NUMERIC = (QVariant.Int, QVariant.UInt, QVariant.LongLong, QVariant.ULongLong, QVariant.Double)
_TEXT = (QVariant.String,)
_INTEGRAL = ("count", "chain")
_FEATURES_A_CHECK = 1000


class Cancelled(QgsProcessingException):
    """The user cancelled the run."""

    def __init__(self):
        super().__init__("Cancelled: no output was kept.")


def check_cancelled(feedback):
    if feedback is not None and feedback.isCanceled():
        raise Cancelled()


def companion_file(value):
    """The file that INPUT names when the companion reads it itself, else None."""
    if isinstance(value, QgsProcessingFeatureSourceDefinition):
        return None
    if not isinstance(value, str):
        return None
    path = value.split("|")[0]
    if path.lower().endswith(COMPANION_EXTENSIONS) and os.path.isfile(path):
        return path
    return None


def usable(crs):
    """False for no system, and for a GeoPackage's "Undefined geographic SRS" and
    "Undefined Cartesian SRS", which stand for none."""
    return (crs is not None and crs.isValid()
            and not (crs.authid() == "" and crs.description().lower().startswith("undefined ")))


def check_parameters(algorithm, parameters, context, name):
    """QgsProcessingAlgorithm.checkParameterValues for an algorithm whose parameter
    `name` may be a file of the companion's, which Processing cannot load."""
    if companion_file(parameters.get(name)) is None:
        return None
    for definition in algorithm.parameterDefinitions():
        if definition.name() != name and not definition.checkValueIsAcceptable(
                parameters.get(definition.name()), context):
            return False, f"Incorrect parameter value for {definition.name()}"
    return True, ""


def read_input(algorithm, parameters, name, context, feedback, share):
    """The points of the parameter `name` and their QgsCoordinateReferenceSystem,
    `share` (0..100) of the progress spent on reading."""
    path = companion_file(parameters.get(name))
    if path is not None:
        try:
            points = orvidan.read(path)
        except orvidan.FileError as error:
            raise QgsProcessingException(str(error)) from None
        crs = QgsCoordinateReferenceSystem.fromWkt(points.crs) if points.crs else None
        if not usable(crs):
            raise QgsProcessingException(
                f"{path} has no coordinate reference system: the outputs would have none. Give "
                "it one (orvidan-num import SOURCE FIELD.num --crs EPSG:n writes a point file "
                "with one), or load it as a layer and set the layer's.")
        feedback.setProgress(share)
        return points, crs
    source = algorithm.parameterAsSource(parameters, name, context)
    if source is None:
        raise QgsProcessingException(algorithm.invalidSourceError(parameters, name))
    kind = source.wkbType()
    if QgsWkbTypes.geometryType(kind) != QgsWkbTypes.PointGeometry:
        raise QgsProcessingException(
            f"The input has {QgsWkbTypes.displayString(kind)} geometry: only points and "
            "multipoints are traced.")
    crs = source.sourceCrs()
    if not usable(crs):
        raise QgsProcessingException(
            "The input layer has no coordinate reference system: the outputs would have none. "
            "Set the layer's (Layer Properties, Source) and run again.")
    value = parameters.get(name)
    if isinstance(value, QgsProcessingFeatureSourceDefinition):
        value = value.source.staticValue()
    layer = QgsProcessingUtils.mapLayerFromString(str(value), context)
    keys = set(layer.dataProvider().pkAttributeIndexes()) if layer is not None else set()
    return layer_points(source, keys, crs, feedback, share), crs


def layer_points(source, keys, crs, feedback, share):
    """The features of `source` as orvidan.Points, as the companion reads a layer;
    the fields of `keys` (the layer's primary key, such as a GeoPackage's fid,
    which GDAL does not count among its fields) left out."""
    has_z = QgsWkbTypes.hasZ(source.wkbType())
    fields = [(index, field.name()) for index, field in enumerate(source.fields())
              if field.type() in _NUMERIC + _TEXT and index not in keys
              and not (has_z and field.name() == "z")]
    # Integer fields are codes and string fields texts, as the companion reads
    # a GIS layer's; a field "z" of either holds heights.
    kinds = {name: source.fields()[index].type() for index, name in fields}
    texts = {name for name, kind in kinds.items() if kind in _TEXT and name != "z"}
    codes = [name for name, kind in kinds.items() if kind in _NUMERIC and kind != QVariant.Double]
    readers = [_text if name in texts else _real for _, name in fields]
    xs, ys, zs = [], [], []
    values = [[] for _ in fields]
    total = max(source.featureCount(), 1)
    skipped = 0
    for number, feature in enumerate(source.getFeatures()):
        if number % _FEATURES_A_CHECK == 0:
            check_cancelled(feedback)
            feedback.setProgress(share * number / total)
        geometry = feature.geometry()
        if geometry.isNull() or geometry.isEmpty():
            skipped += 1
            continue
        row = [read(feature.attribute(index)) for (index, _), read in zip(fields, readers)]
        for part in geometry.constGet().vertices():
            xs.append(part.x())
            ys.append(part.y())
            if has_z:
                zs.append(part.z() if part.is3D() else math.nan)
            for column, value in zip(values, row):
                column.append(value)
    if skipped:
        feedback.pushWarning(f"{skipped} features without geometry were left out.")
    attributes = {name: numpy.array(column, dtype=object) if name in texts else column
                  for (_, name), column in zip(fields, values)}
    # Without heights in the geometry a field "z" holds them.
    heights = zs if has_z else attributes.pop("z", None)
    return orvidan.Points(xs, ys, z=heights, attributes=attributes, crs=crs.toWkt(),
                          codes=[name for name in codes if name != "z"])


def _real(value):
    if value is None or value == NULL:
        return math.nan
    try:
        return float(value)
    except (TypeError, ValueError):
        return math.nan


def _text(value):
    if value is None or value == NULL or value == "":
        return None
    return str(value)


def _whole(column):
    """True when every value of `column` that is present is a whole number."""
    present = column[~numpy.isnan(column)]
    return bool(numpy.all(numpy.abs(present) <= 2.0 ** 53) and numpy.all(present == numpy.trunc(present)))


def fields_of(points):
    """The fields of a layer of `points`, as the companion types them: texts
    strings, count, chain and the codes integers (64-bit beyond 32) where every
    value is whole, every other attribute a real number."""
    fields = QgsFields()
    codes = set(points.codes)
    for name, column in points.attributes.items():
        if column.dtype == object:
            fields.append(QgsField(name, QVariant.String))
        elif (name in _INTEGRAL or name in codes) and _whole(column):
            present = column[~numpy.isnan(column)]
            wide = len(present) > 0 and float(numpy.abs(present).max()) > 2147483647
            fields.append(QgsField(name, QVariant.LongLong if wide else QVariant.Int))
        else:
            fields.append(QgsField(name, QVariant.Double))
    return fields


def point_type(points):
    return QgsWkbTypes.PointZ if points.z is not None else QgsWkbTypes.Point


def add_points(sink, points, fields, feedback, start, share):
    """Adds a feature of each point to `sink`, progress from `start` over `share`."""
    names = [field.name() for field in fields]
    attributes = points.attributes
    columns = [attributes[name] for name in names]
    writers = [_text_value if field.type() == QVariant.String
               else _whole_value if field.type() != QVariant.Double else _real_value
               for field in fields]
    xs, ys, zs = points.x, points.y, points.z
    total = max(len(points), 1)
    feature = QgsFeature(fields)
    for i in range(len(points)):
        if i % _FEATURES_A_CHECK == 0:
            check_cancelled(feedback)
            feedback.setProgress(start + share * i / total)
        point = QgsPoint(xs[i], ys[i]) if zs is None else QgsPoint(xs[i], ys[i], zs[i])
        feature.setGeometry(QgsGeometry(point))
        feature.setAttributes([write(column[i]) for column, write in zip(columns, writers)])
        if not sink.addFeature(feature, QgsFeatureSink.FastInsert):
            raise QgsProcessingException("A point could not be written: " + sink.lastError())


def _text_value(value):
    return NULL if value is None else value


def _whole_value(value):
    return NULL if math.isnan(value) else int(value)


def _real_value(value):
    return NULL if math.isnan(value) else float(value)


def chain_fields():
    fields = QgsFields()
    fields.append(QgsField("chain", QVariant.LongLong))
    return fields


def add_chains(sink, centroids, restarts, feedback, start, share):
    """Adds each chain of the trace, the centroids from one restart to the next, as a
    line with the field chain; a chain of one centroid makes no line and is left
    out, as the companion leaves it out."""
    xs, ys = centroids.x, centroids.y
    feature = QgsFeature(chain_fields())
    ends = list(restarts[1:]) + [len(centroids)]
    for chain, (first, last) in enumerate(zip(restarts, ends)):
        check_cancelled(feedback)
        feedback.setProgress(start + share * chain / max(len(restarts), 1))
        records = range(int(first), int(last))
        if len(records) < 2:
            continue
        line = QgsLineString([float(xs[r]) for r in records], [float(ys[r]) for r in records])
        feature.setGeometry(QgsGeometry(line))
        feature.setAttributes([chain])
        if not sink.addFeature(feature, QgsFeatureSink.FastInsert):
            raise QgsProcessingException("A chain could not be written: " + sink.lastError())


def discard(destinations):
    """Removes the files that the sinks of `destinations` (their ids) made."""
    for destination in destinations:
        path = destination.split("|")[0]
        if not os.path.isfile(path):
            continue
        stem, extension = os.path.splitext(path)
        os.remove(path)
        if extension.lower() == ".shp":
            for sidecar in (".shx", ".dbf", ".prj", ".cpg", ".qix"):
                if os.path.isfile(stem + sidecar):
                    os.remove(stem + sidecar)
