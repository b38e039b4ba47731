"""Suggest a radius (orvidan:suggestradius): the distances between the points
and the rd for about 5, 10 and 20 points a gather, as orvidan-num info gives
them, with what a trace with each would give (a dry run: nothing written)."""
import html

from qgis.core import (QgsProcessingOutputNumber, QgsProcessingParameterBoolean,
                       QgsProcessingParameterFileDestination, QgsProcessingParameterNumber)

import orvidan

from . import points_io
from .points_algorithm import PointsAlgorithm

_HELP = """<p>Measures the distance from every point to its nearest neighbour (the smallest,
the median and the 90th percentile) and the radius rd whose tracing ellipse at the
<b>Y coefficient cyd</b> holds about 5, 10 and 20 points (the median distance to the k-th
nearest point in the ellipse's metric), as <i>orvidan-num info</i> gives them. For each of the
three it then traces the field in memory, writing nothing, and gives the centroids it would
make and the points it would leave untraced (with <b>Whole field</b> as Trace points has it).
A trace absorbs fewer points a centroid than the ellipse holds, since the points of the
previous gather are gone: on a uniform field about 2 of 5, 3 of 10 and 6 of 20.</p>
<p>The input is that of Trace points: a point layer, or a LAS, text or .num file. The figures
are the algorithm's outputs and go into the log and, when asked, into an HTML report.</p>"""

_SIZES = (5, 10, 20)


class SuggestRadiusAlgorithm(PointsAlgorithm):
    CYD = "CYD"
    WHOLE_FIELD = "WHOLE_FIELD"
    OUTPUT_HTML_FILE = "OUTPUT_HTML_FILE"

    def name(self):
        return "suggestradius"

    def displayName(self):  # noqa: N802
        return self.tr("Suggest a radius")

    def shortHelpString(self):  # noqa: N802
        return self.tr(_HELP)

    def initAlgorithm(self, config=None):  # noqa: N802
        self.addInputParameter()
        self.addParameter(QgsProcessingParameterNumber(
            self.CYD, self.tr("Y coefficient cyd"), QgsProcessingParameterNumber.Double,
            defaultValue=0.2, minValue=0.0))
        self.addParameter(QgsProcessingParameterBoolean(
            self.WHOLE_FIELD, self.tr("Dry runs trace the whole field"), defaultValue=False))
        self.addParameter(QgsProcessingParameterFileDestination(
            self.OUTPUT_HTML_FILE, self.tr("Report"), self.tr("HTML files (*.html)"),
            optional=True, createByDefault=False))
        for name, description in [
                ("POINTS", "Points measured"), ("NN_SMALLEST", "Smallest nearest-neighbour distance"),
                ("NN_MEDIAN", "Median nearest-neighbour distance"),
                ("NN_P90", "90th percentile of the nearest-neighbour distance")]:
            self.addOutput(QgsProcessingOutputNumber(name, self.tr(description)))
        for k in _SIZES:
            self.addOutput(QgsProcessingOutputNumber(f"RD_{k}", self.tr(f"rd for about {k} points")))
            self.addOutput(QgsProcessingOutputNumber(
                f"CENTROIDS_{k}", self.tr(f"Centroids with the rd for {k}")))
            self.addOutput(QgsProcessingOutputNumber(
                f"UNTRACED_{k}", self.tr(f"Points untraced with the rd for {k}")))

    def processAlgorithm(self, parameters, context, feedback):  # noqa: N802
        cyd = self.parameterAsDouble(parameters, self.CYD, context)
        whole = self.parameterAsBool(parameters, self.WHOLE_FIELD, context)
        points, crs = points_io.read_input(self, parameters, self.INPUT, context, feedback, 40)
        points_io.check_cancelled(feedback)
        distances = orvidan.neighbour_distances(points.x, points.y)
        radii = orvidan.gather_radii(points.x, points.y, cyd)
        feedback.setProgress(60)
        results = {"POINTS": distances["points"] if distances else 0,
                   "NN_SMALLEST": distances["smallest"] if distances else None,
                   "NN_MEDIAN": distances["median"] if distances else None,
                   "NN_P90": distances["percentile90"] if distances else None}
        units = crs.mapUnits()
        rows = []
        for step, k in enumerate(_SIZES):
            points_io.check_cancelled(feedback)
            rd = radii[k] if radii else None
            results[f"RD_{k}"] = rd
            results[f"CENTROIDS_{k}"] = results[f"UNTRACED_{k}"] = None
            if rd is not None:
                trace = orvidan.trace(points.x, points.y, rd, cyd, whole_field=whole)
                results[f"CENTROIDS_{k}"] = trace.records
                results[f"UNTRACED_{k}"] = trace.untraced
                rows.append((k, rd, trace.records, trace.untraced))
                feedback.pushInfo(f"About {k} points a gather: rd {rd:.3g}; a trace gives "
                                  f"{trace.records} centroids, {trace.untraced} points untraced")
            feedback.setProgress(60 + 13 * (step + 1))
        if distances:
            feedback.pushInfo(f"Nearest neighbour: smallest {distances['smallest']:.6g}, median "
                              f"{distances['median']:.6g}, 90th percentile "
                              f"{distances['percentile90']:.6g}")
        if radii is None:
            feedback.pushWarning("Fewer than 20 points: no radius is suggested.")
        report = self.parameterAsFileOutput(parameters, self.OUTPUT_HTML_FILE, context)
        if report:
            write_report(report, results, rows, cyd, units)
            results[self.OUTPUT_HTML_FILE] = report
        return results


def write_report(path, results, rows, cyd, units):
    from qgis.core import QgsUnitTypes
    unit = html.escape(QgsUnitTypes.toString(units))
    lines = ["<html><body><h2>Suggest a radius</h2>",
             f"<p>Points measured: {results['POINTS']}; cyd {cyd:g}; distances in {unit}.</p>"]
    if results["NN_MEDIAN"] is not None:
        lines.append(f"<p>Nearest neighbour: smallest {results['NN_SMALLEST']:.6g}, median "
                     f"{results['NN_MEDIAN']:.6g}, 90th percentile {results['NN_P90']:.6g}</p>")
    lines.append("<table border=1><tr><th>points a gather</th><th>rd</th><th>centroids</th>"
                 "<th>untraced</th></tr>")
    for k, rd, records, untraced in rows:
        lines.append(f"<tr><td>{k}</td><td>{rd:.3g}</td><td>{records}</td><td>{untraced}</td></tr>")
    lines.append("</table></body></html>")
    with open(path, "w", encoding="utf-8") as report:
        report.write("\n".join(lines) + "\n")
