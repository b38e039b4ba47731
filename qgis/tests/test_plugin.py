"""The Processing provider headless, in PyQGIS with the processing framework
initialised: Trace points against `orvidan-num trace` of the same input
feature by feature (centroids, chains and untraced points, and their CRS),
from a layer, a LAS file and a selection; the refusals and cancellation
that leave no output; Suggest a radius against `orvidan-num info`."""
import math
import os
import re
import subprocess

import pytest
from qgis.core import (QgsApplication, QgsProcessingException, QgsProcessingFeatureSourceDefinition,
                       QgsProcessingFeedback, QgsProject, QgsVectorLayer)

EXAMPLES = os.environ["ORVIDAN_EXAMPLES"]
NUM = os.environ["ORVIDAN_NUM_PROGRAM"]
SURVEY = os.path.join(EXAMPLES, "survey.las")


@pytest.fixture(scope="module")
def processing():
    application = QgsApplication([], False)
    application.initQgis()
    from processing.core.Processing import Processing
    Processing.initialize()
    import processing as framework
    from orvidan_processing.provider import OrvidanProvider
    provider = OrvidanProvider()
    QgsApplication.processingRegistry().addProvider(provider)
    yield framework
    QgsApplication.processingRegistry().removeProvider(provider)


def num(*args):
    return subprocess.run([NUM, *map(str, args)], capture_output=True, text=True, check=True)


def features(path, layer=None):
    """Every feature of the layer as (vertices, attributes), read by QGIS, and the CRS."""
    source = str(path) if layer is None else f"{path}|layername={layer}"
    vector = QgsVectorLayer(source, "read", "ogr")
    assert vector.isValid(), source
    names = [field.name() for field in vector.fields() if field.name() != "fid"]
    rows = []
    for feature in vector.getFeatures():
        vertices = [(v.x(), v.y(), v.z() if v.is3D() else None)
                    for v in feature.geometry().constGet().vertices()]
        rows.append((vertices, {name: feature[name] for name in names}))
    return rows, vector.crs().authid()


def same(ours, theirs):
    """Feature lists equal value for value (NaN heights equal)."""
    assert len(ours) == len(theirs)
    for (vertices, attributes), (their_vertices, their_attributes) in zip(ours, theirs):
        assert attributes == their_attributes
        assert len(vertices) == len(their_vertices)
        for v, w in zip(vertices, their_vertices):
            assert v[:2] == w[:2]
            assert v[2] == w[2] or (math.isnan(v[2]) and math.isnan(w[2]))


def trace(processing, tmp_path, source, feedback=None, **settings):
    outputs = {name: str(tmp_path / f"{name.lower()}.gpkg")
               for name in ("OUTPUT", "CHAINS", "UNTRACED")}
    parameters = {"INPUT": source, "RD": 5, "CYD": 1, "WHOLE_FIELD": False, **outputs, **settings}
    return processing.run("orvidan:trace", parameters, feedback=feedback)


def companion(tmp_path, source, *options):
    num("trace", source, tmp_path / "ref.gpkg", "--rd", 5, "--cyd", 1, "--untraced",
        tmp_path / "refu.gpkg", *options)
    return ((tmp_path / "ref.gpkg", "ref"), (tmp_path / "ref.gpkg", "ref_chains"),
            (tmp_path / "refu.gpkg", "refu"))


def check_against_companion(outputs, reference):
    for name, (path, layer) in zip(("OUTPUT", "CHAINS", "UNTRACED"), reference):
        ours, crs = features(outputs[name])
        theirs, their_crs = features(path, layer)
        same(ours, theirs)
        assert crs == their_crs == "EPSG:32633", name


def test_the_provider_is_in_the_toolbox(processing):
    provider = QgsApplication.processingRegistry().providerById("orvidan")
    assert provider.name() == "ORVIDAN"
    ids = sorted(algorithm.id() for algorithm in provider.algorithms())
    assert ids == ["orvidan:suggestradius", "orvidan:trace"]
    for algorithm in provider.algorithms():
        assert len(algorithm.shortHelpString()) > 300


def test_a_layer_traces_as_the_companion_traces_it(processing, tmp_path):
    num("export", SURVEY, tmp_path / "survey.gpkg")
    outputs = trace(processing, tmp_path, str(tmp_path / "survey.gpkg"))
    check_against_companion(outputs, companion(tmp_path, tmp_path / "survey.gpkg"))
    centroids, _ = features(outputs["OUTPUT"])
    assert len(centroids) == 50 and centroids[0][1]["count"] == 3


def test_a_string_field_is_carried_as_the_companion_carries_it(processing, tmp_path):
    num("export", SURVEY, tmp_path / "survey.gpkg")
    subprocess.run(["ogr2ogr", "-f", "GPKG", tmp_path / "named.gpkg", tmp_path / "survey.gpkg",
                    "-dialect", "SQLite", "-nln", "named", "-sql",
                    "SELECT *, CASE fid % 3 WHEN 0 THEN 'les' WHEN 1 THEN 'louka ž' END AS kind "
                    "FROM survey"], check=True, capture_output=True)
    outputs = trace(processing, tmp_path, str(tmp_path / "named.gpkg"))
    check_against_companion(outputs, companion(tmp_path, tmp_path / "named.gpkg"))
    vector = QgsVectorLayer(outputs["OUTPUT"], "read", "ogr")
    assert vector.fields().field("kind").typeName().lower() == "string"
    kinds = {feature["kind"] for feature in vector.getFeatures()}
    assert {"les", "louka ž"} <= kinds


def test_a_las_file_goes_through_the_companions_reader(processing, tmp_path):
    outputs = trace(processing, tmp_path, SURVEY)
    check_against_companion(outputs, companion(tmp_path, SURVEY))


def test_selected_features_only(processing, tmp_path):
    num("export", SURVEY, tmp_path / "survey.gpkg")
    layer = QgsVectorLayer(str(tmp_path / "survey.gpkg"), "survey", "ogr")
    QgsProject.instance().addMapLayer(layer)
    try:
        chosen = [f.id() for f in layer.getFeatures() if f.geometry().asPoint().x() < 654050]
        layer.selectByIds(chosen)
        outputs = trace(processing, tmp_path, QgsProcessingFeatureSourceDefinition(layer.id(), True))
        subprocess.run(["ogr2ogr", "-where", "fid IN (%s)" % ",".join(map(str, chosen)),
                        tmp_path / "chosen.gpkg", tmp_path / "survey.gpkg"], check=True)
        check_against_companion(outputs, companion(tmp_path, tmp_path / "chosen.gpkg"))
        assert 0 < len(features(outputs["OUTPUT"])[0]) < 50
    finally:
        QgsProject.instance().removeMapLayer(layer.id())


def test_the_whole_field(processing, tmp_path):
    outputs = trace(processing, tmp_path, SURVEY, WHOLE_FIELD=True)
    reference = companion(tmp_path, SURVEY, "--whole-field")
    check_against_companion(outputs, reference)
    assert features(outputs["UNTRACED"])[0] == []


def bad_inputs(tmp_path):
    (tmp_path / "lines.csv").write_text('WKT,id\n"LINESTRING (0 0,1 1)",1\n')
    subprocess.run(["ogr2ogr", tmp_path / "lines.gpkg", tmp_path / "lines.csv",
                    "-a_srs", "EPSG:32633"], check=True)
    (tmp_path / "bare.csv").write_text("x,y\n0,0\n1,1\n")
    subprocess.run(["ogr2ogr", tmp_path / "bare.gpkg", tmp_path / "bare.csv", "-oo",
                    "X_POSSIBLE_NAMES=x", "-oo", "Y_POSSIBLE_NAMES=y"], check=True)
    (tmp_path / "words.txt").write_text("x y\nnot points\n")
    (tmp_path / "bare.txt").write_text("x y\n0 0\n1 1\n")
    return [(str(tmp_path / "lines.gpkg"), {}, "LineString geometry"),
            (str(tmp_path / "bare.gpkg"), {}, "no coordinate reference system"),
            (str(tmp_path / "bare.txt"), {}, "has no coordinate reference system"),
            (str(tmp_path / "words.txt"), {}, "words.txt"),
            (SURVEY, {"OUTPUT": str(tmp_path / "missing" / "c.gpkg")}, "missing/c.gpkg"),
            (SURVEY, {"UNTRACED": str(tmp_path / "missing" / "u.gpkg")}, "missing/u.gpkg")]


def test_bad_input_is_a_processing_error_and_leaves_no_output(processing, tmp_path):
    for source, settings, error in bad_inputs(tmp_path):
        before = set(os.listdir(tmp_path))
        with pytest.raises(QgsProcessingException, match=error):
            trace(processing, tmp_path, source, **settings)
        assert set(os.listdir(tmp_path)) == before, source


class CancelledAt(QgsProcessingFeedback):
    """A feedback whose user cancels once the progress reaches `percent`."""

    def __init__(self, percent):
        super().__init__()
        self.percent = percent
        self.progressChanged.connect(self.check)
        self.check(0)

    def check(self, progress):
        if progress >= self.percent:
            self.cancel()


@pytest.mark.parametrize("percent", [0, 40, 60, 80, 95])
def test_a_cancelled_run_leaves_no_output(processing, tmp_path, percent):
    # A 200 x 200 grid: one path of centroids, nearly every point untraced, so
    # that each phase, the writing of each output among them, takes a while.
    grid = "".join(f"{i} {j}\n" for i in range(200) for j in range(200))
    (tmp_path / "grid.txt").write_text("x y\n" + grid)
    num("import", tmp_path / "grid.txt", tmp_path / "grid.num", "--crs", "EPSG:32633")
    before = set(os.listdir(tmp_path))
    with pytest.raises(QgsProcessingException, match="Cancelled"):
        trace(processing, tmp_path, str(tmp_path / "grid.num"), feedback=CancelledAt(percent),
              RD=1)
    assert set(os.listdir(tmp_path)) == before


def test_suggest_a_radius_gives_infos_figures(processing, tmp_path):
    results = processing.run("orvidan:suggestradius", {
        "INPUT": SURVEY, "CYD": 1, "OUTPUT_HTML_FILE": str(tmp_path / "report.html")})
    info = num("info", SURVEY, "--cyd", 1).stdout
    median = re.search(r"Median vzdalenosti k nejblizsimu sousedovi: (\S+)", info).group(1)
    assert float(median) == results["NN_MEDIAN"] and results["POINTS"] == 160
    radii = re.search(r"rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: (.+)", info).group(1)
    assert ["%.3g" % results[f"RD_{k}"] for k in (5, 10, 20)] == radii.split()
    dry = num("info", SURVEY, "--cyd", 1, "--rd", repr(results["RD_10"])).stdout
    assert int(re.search(r"Centroidu: (\d+)", dry).group(1)) == results["CENTROIDS_10"]
    assert int(re.search(r"Netrasovanych bodu: (\d+)", dry).group(1)) == results["UNTRACED_10"]
    assert "<td>10</td>" in (tmp_path / "report.html").read_text()
