"""Trace points (orvidan:trace): a point layer or file into the centroids of
the tracing sweep, its chains and the points it left, as orvidan-num trace
writes them.

The outputs are made only once the trace is done, so that a failed or
cancelled trace leaves none; a run that fails or is cancelled while they are
being written removes the files it made. Cancellation is honoured while reading, between
the phases and between chains.
"""
from qgis.core import (QgsProcessing, QgsProcessingException, QgsProcessingParameterBoolean,
                       QgsProcessingParameterFeatureSink, QgsProcessingParameterNumber,
                       QgsWkbTypes)

import orvidan

from . import points_io
from .points_algorithm import PointsAlgorithm

_HELP = """<p>Thins a field of points into the centroids of ORVIDAN's tracing sweep, bit
for bit the records the orvidan program writes for the same points and settings.</p>
<p>The sweep starts at the leftmost point, gathers every point inside the ellipse
sqrt(dx<sup>2</sup> + (cyd dy)<sup>2</sup>) &le; rd around its position, moves to their
centroid and gathers again; a gather that finds nothing is an islet, and the sweep restarts
at the leftmost point left, beginning a new chain. It ends once a centroid comes within rd of
the greatest X, so on an area most points stay untraced: <b>Whole field</b> restarts until
every point that can be gathered is traced (points with a NaN or infinite coordinate
stay).</p>
<p><b>Input</b>: a point or multipoint layer (with <i>Selected features only</i>, just
those), or a LAS, text (.txt, .csv, .tsv, .xyz with X and Y columns) or ORVIDAN point file
(.num, its coordinate system in .num.prj), which the companion orvidan-num reads itself. Z
and every numeric and text field travel as attributes. The input needs a coordinate
reference system: rd is in its units.</p>
<p><b>Radius rd</b> and <b>Y coefficient cyd</b> (0.2 as in orvidan: the ellipse five times
taller than wide; 1 for a metric survey). <i>Suggest a radius</i> proposes rd.</p>
<p><b>Centroids</b>: one point a gather, in the order made, with <i>count</i> (the points it
absorbed), <i>chain</i> (from 0) and every attribute of the input over its absorbed
points: a real number as their mean, an integer (a code) and a text as the value most of
them share, ties to the smallest; Z as the mean height. <b>Chains</b>: each chain as a line through its
centroids in order. <b>Untraced points</b>: the points no gather took, with their
attributes. All three in the input's coordinate reference system.</p>"""


class TraceAlgorithm(PointsAlgorithm):
    RD = "RD"
    CYD = "CYD"
    WHOLE_FIELD = "WHOLE_FIELD"
    OUTPUT = "OUTPUT"
    CHAINS = "CHAINS"
    UNTRACED = "UNTRACED"

    def name(self):
        return "trace"

    def displayName(self):  # noqa: N802
        return self.tr("Trace points")

    def shortHelpString(self):  # noqa: N802
        return self.tr(_HELP)

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addInputParameter()
        self.addParameter(QgsProcessingParameterNumber(
            self.RD, self.tr("Radius rd (in the layer's units)"),
            QgsProcessingParameterNumber.Double, minValue=0.0))
        self.addParameter(QgsProcessingParameterNumber(
            self.CYD, self.tr("Y coefficient cyd"), QgsProcessingParameterNumber.Double,
            defaultValue=0.2, minValue=0.0))
        self.addParameter(QgsProcessingParameterBoolean(
            self.WHOLE_FIELD, self.tr("Whole field (restart until every point is traced)"),
            defaultValue=False))
        self.addParameter(QgsProcessingParameterFeatureSink(
            self.OUTPUT, self.tr("Centroids"), QgsProcessing.TypeVectorPoint))
        self.addParameter(QgsProcessingParameterFeatureSink(
            self.CHAINS, self.tr("Chains"), QgsProcessing.TypeVectorLine))
        self.addParameter(QgsProcessingParameterFeatureSink(
            self.UNTRACED, self.tr("Untraced points"), QgsProcessing.TypeVectorPoint))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        rd = self.parameterAsDouble(parameters, self.RD, context)
        cyd = self.parameterAsDouble(parameters, self.CYD, context)
        whole = self.parameterAsBool(parameters, self.WHOLE_FIELD, context)
        feedback.pushInfo("Reading the points...")
        points, crs = points_io.read_input(self, parameters, self.INPUT, context, feedback, 30)
        points_io.check_cancelled(feedback)
        feedback.pushInfo(f"Tracing {len(points)} points with rd {rd:g}, cyd {cyd:g}"
                          + (", the whole field" if whole else "") + "...")
        try:
            traced = orvidan.trace_points(points, rd, cyd, whole_field=whole)
        except (ValueError, orvidan.FileError) as error:
            raise QgsProcessingException(str(error)) from None
        feedback.setProgress(50)
        points_io.check_cancelled(feedback)
        result = traced.result
        report(result, whole, feedback)
        destinations = []
        try:
            centroid_id = self._points(parameters, self.OUTPUT, context, traced.centroids, crs,
                                       destinations, feedback, 50, 25)
            sink, chains_id = self._sink(parameters, self.CHAINS, context,
                                         points_io.chain_fields(), QgsWkbTypes.LineString, crs,
                                         destinations)
            try:
                points_io.add_chains(sink, traced.centroids, result.restarts, feedback, 75, 10)
            finally:
                del sink  # closes the output before any discard
            untraced_id = self._points(parameters, self.UNTRACED, context, traced.untraced, crs,
                                       destinations, feedback, 85, 15)
        except BaseException:
            points_io.discard(destinations)
            raise
        feedback.setProgress(100)
        return {self.OUTPUT: centroid_id, self.CHAINS: chains_id, self.UNTRACED: untraced_id}

    def _points(self, parameters, name, context, points, crs, destinations, feedback, start,
                share):
        """Writes `points` to the sink `name`; returns its destination."""
        fields = points_io.fields_of(points)
        sink, destination = self._sink(parameters, name, context, fields,
                                       points_io.point_type(points), crs, destinations)
        try:
            points_io.add_points(sink, points, fields, feedback, start, share)
        finally:
            del sink  # closes the output before any discard
        return destination

    def _sink(self, parameters, name, context, fields, kind, crs, destinations):
        sink, destination = self.parameterAsSink(parameters, name, context, fields, kind, crs)
        if sink is None:
            raise QgsProcessingException(self.invalidSinkError(parameters, name))
        destinations.append(destination)
        return sink, destination


def report(result, whole, feedback):
    """The trace's figures in the log, and a warning when more than a tenth of the
    points were left untraced, with why."""
    feedback.pushInfo(f"Points: {result.points}, centroids: {result.records}, untraced: "
                      f"{result.untraced}, islets: {result.islets}, chains: {result.chains}")
    if result.untraced * 10 <= result.points:
        return
    share = 100.0 * result.untraced / result.points
    if whole:
        why = "they have a NaN or infinite coordinate and cannot be traced"
    elif result.end == "ungatherable":
        why = ("the sweep ended at a point with a NaN or infinite coordinate; remove it, or "
               "trace the whole field")
    else:
        why = "the sweep ends once it reaches the greatest X; Whole field traces them all"
    feedback.pushWarning(f"{share:.1f} % of the points were left untraced: {why}.")
