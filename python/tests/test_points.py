"""orvidan.read(), write(), trace_points() and the radii against the companion
orvidan-num: the same files byte for byte (GIS files feature by feature, as
GDAL's ogr2ogr writes and reads them), the same figures, and its refusals as
FileError with nothing left behind."""
import os
import pickle
import re
import subprocess
import warnings

import numpy as np
import pytest

import orvidan

EXAMPLES = os.environ["ORVIDAN_EXAMPLES"]
NUM = os.environ["ORVIDAN_NUM_PROGRAM"]
SURVEY = os.path.join(EXAMPLES, "survey.las")
HAVE_GIS = orvidan._locations.GIS_LIBRARY is not None
gis = pytest.mark.skipif(not HAVE_GIS, reason="the build has no GDAL")


def num(*args):
    return subprocess.run([NUM, *map(str, args)], capture_output=True, text=True, check=True)


def ogr2ogr(*args):
    subprocess.run(["ogr2ogr", *map(str, args)], capture_output=True, check=True)


@pytest.fixture(scope="module")
def survey():
    return orvidan.read(SURVEY)


def test_read_gives_the_columns_the_companion_traces(survey, tmp_path):
    assert len(survey) == 160
    assert list(survey.attributes) == [
        "intensity", "return_number", "classification", "gps_time", "number_of_returns",
        "scan_direction", "edge_of_flight_line", "synthetic", "key_point", "withheld",
        "user_data", "point_source_id"]
    # The LAS codes and flags are carried as codes, the measures as means.
    assert set(survey.codes) == set(survey.attributes) - {"intensity", "gps_time"}
    assert "UTM zone 33N" in survey.crs
    # The companion's own reading, as the centroids of a trace that takes one
    # point a gather (x y count chain z intensity ...), in the sweep's order.
    num("trace", SURVEY, tmp_path / "all.txt", "--rd", 0, "--whole-field")
    table = np.loadtxt(tmp_path / "all.txt", skiprows=1)
    assert np.all(table[:, 2] == 1)
    ours = np.column_stack([survey.x, survey.y, survey.z, survey.attributes["intensity"]])
    theirs = table[:, [0, 1, 4, 5]]
    assert np.array_equal(ours[np.lexsort(ours.T[::-1])], theirs[np.lexsort(theirs.T[::-1])])
    # A point file with its sidecar, and a bare one.
    num("import", SURVEY, tmp_path / "survey.num")
    field = orvidan.read(tmp_path / "survey.num")
    assert np.array_equal(field.x, survey.x) and field.z is None and field.attributes == {}
    assert field.crs == survey.crs
    os.remove(tmp_path / "survey.num.prj")
    assert orvidan.read(str(tmp_path / "survey.num")).crs is None


@gis
def test_read_takes_a_layer_that_gdal_wrote(tmp_path):
    csv = tmp_path / "points.csv"
    csv.write_text("east,north,height,code\n1.5,2.5,10,7\n3,4,,8\n")
    ogr2ogr("-f", "GPKG", tmp_path / "two.gpkg", csv, "-nln", "first", "-a_srs", "EPSG:32633",
            "-oo", "X_POSSIBLE_NAMES=east", "-oo", "Y_POSSIBLE_NAMES=north",
            "-oo", "AUTODETECT_TYPE=YES")
    ogr2ogr("-update", "-f", "GPKG", tmp_path / "two.gpkg", csv, "-nln", "second",
            "-oo", "X_POSSIBLE_NAMES=north", "-oo", "Y_POSSIBLE_NAMES=east",
            "-oo", "AUTODETECT_TYPE=YES")
    with pytest.raises(orvidan.FileError, match="two.gpkg"):
        orvidan.read(tmp_path / "two.gpkg")
    points = orvidan.read(tmp_path / "two.gpkg", layer="first")
    assert list(points.x) == [1.5, 3] and list(points.y) == [2.5, 4]
    assert np.array_equal(points.attributes["height"], [10, np.nan], equal_nan=True)
    assert list(points.attributes["code"]) == [7, 8]
    assert "UTM zone 33N" in points.crs
    assert list(orvidan.read(tmp_path / "two.gpkg", layer="second").x) == [2.5, 4]


@pytest.mark.parametrize("target", ["traced.num", "traced.csv", "traced.txt", "traced.las"])
def test_trace_points_and_write_give_the_companions_files(survey, tmp_path, target):
    num("trace", SURVEY, tmp_path / ("num-" + target), "--rd", 5, "--cyd", 1)
    traced = orvidan.trace_points(survey, 5, 1)
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        orvidan.write(traced.centroids, tmp_path / target, restarts=traced.result.restarts)
    # The LAS writer's note of the coordinates it rounded.
    assert [str(w.message)[:14] for w in caught] == (["orvidan.write:"] if ".las" in target else [])
    for suffix in ["", ".prj"]:
        ours, theirs = tmp_path / (target + suffix), tmp_path / ("num-" + target + suffix)
        assert os.path.exists(ours) == os.path.exists(theirs)
        if os.path.exists(ours):
            assert ours.read_bytes() == theirs.read_bytes()


@gis
def test_the_chains_layer_is_the_companions(survey, tmp_path):
    num("trace", SURVEY, tmp_path / "num.gpkg", "--rd", 5, "--cyd", 1)
    traced = orvidan.trace_points(survey, 5, 1)
    orvidan.write(traced.centroids, tmp_path / "ours.gpkg", restarts=traced.result.restarts)
    for layer in ["", "_chains"]:
        dumps = []
        for name in ["num", "ours"]:
            ogr2ogr("-f", "CSV", tmp_path / f"{name}{layer}.csv", tmp_path / f"{name}.gpkg",
                    f"{name}{layer}", "-lco", "GEOMETRY=AS_WKT")
            dumps.append((tmp_path / f"{name}{layer}.csv").read_text())
        assert dumps[0] == dumps[1] and dumps[0].count("\n") > 1


def test_trace_points_carries_the_attributes(survey):
    traced = orvidan.trace_points(survey, 5, 1)
    result = orvidan.trace(survey.x, survey.y, 5, 1, labels=True, restarts=True)
    assert np.array_equal(traced.result.centroids, result.centroids)
    assert np.array_equal(traced.result.labels, result.labels)
    assert np.array_equal(traced.result.restarts, result.restarts)
    centroids = traced.centroids
    assert list(centroids.attributes)[:2] == ["count", "chain"]
    counts = np.bincount(result.labels[result.labels >= 0], minlength=result.records)
    assert np.array_equal(centroids.attributes["count"], counts)
    assert np.allclose(centroids.z, [survey.z[result.labels == r].mean()
                                     for r in range(result.records)], rtol=0, atol=1e-9)
    assert np.array_equal(traced.untraced.x, survey.x[result.labels == -1])
    assert np.array_equal(traced.untraced.z, survey.z[result.labels == -1])


def test_whole_field_is_the_companions(survey, tmp_path):
    num("trace", SURVEY, tmp_path / "whole.num", "--rd", 5, "--cyd", 1, "--whole-field")
    result = orvidan.trace(survey.x, survey.y, 5, 1, whole_field=True)
    assert result.untraced == 0 and result.end == "no_active_point"
    assert result.centroids.astype("<f8").tobytes() == (tmp_path / "whole.num").read_bytes()
    program = orvidan.trace(survey.x, survey.y, 5, 1)
    assert np.array_equal(result.centroids[:program.records], program.centroids)
    traced = orvidan.trace_points(survey, 5, 1, whole_field=True)
    assert np.array_equal(traced.result.centroids, result.centroids)


def test_a_las_of_degrees_keeps_their_decimals(tmp_path):
    # The scale of a LAS of lon/lat is 1e-7 degrees, not 0.001 (70 to 110 m).
    i = np.arange(500)
    points = orvidan.Points(12.0 + i * 0.00031, 50.0 + (i % 13) * 0.00007, crs="EPSG:4326")
    orvidan.write(points, tmp_path / "ll.las")
    back = orvidan.read(tmp_path / "ll.las")
    assert np.max(np.abs(back.x - points.x)) <= 5.1e-8
    assert np.max(np.abs(back.y - points.y)) <= 5.1e-8


def test_points_made_in_python(tmp_path):
    points = orvidan.Points([0, 0.5, 3], np.array([0, 1, 0], dtype=np.float32), z=[1, 2, 3],
                            attributes={"quality": [1, 1, 2]}, crs="EPSG:32633")
    assert points.z.dtype == np.float64 and list(points.attributes) == ["quality"]
    orvidan.write(points, tmp_path / "made.txt")
    assert (tmp_path / "made.txt").read_text() == "x y z quality\n0 0 1 1\n0.5 1 2 1\n3 0 3 2\n"
    again = pickle.loads(pickle.dumps(points))
    assert np.array_equal(again.x, points.x) and again.crs == points.crs
    assert np.array_equal(again.attributes["quality"], points.attributes["quality"])
    empty = orvidan.Points([], [])
    assert len(empty) == 0 and empty.x.shape == (0,)
    orvidan.write(orvidan.trace_points(empty, 1).centroids, tmp_path / "empty.num")
    assert (tmp_path / "empty.num").read_bytes() == b""


@pytest.mark.parametrize("make, error", [
    (lambda: orvidan.Points([0, 1], [0]), ValueError),
    (lambda: orvidan.Points([[0, 1]], [0]), ValueError),
    (lambda: orvidan.Points(["a"], ["b"]), TypeError),
    (lambda: orvidan.Points([0], [0], attributes={"z": [1]}), ValueError),
    (lambda: orvidan.Points([0], [0], attributes={"q": [1, 2]}), ValueError),
])
def test_points_refuse_what_is_not_a_field(make, error):
    with pytest.raises(error):
        make()


def test_refusals_leave_nothing_behind(survey, tmp_path):
    with pytest.raises(orvidan.FileError, match="missing.las"):
        orvidan.read(tmp_path / "missing.las")
    (tmp_path / "words.txt").write_text("x y\nnot numbers\n")
    with pytest.raises(orvidan.FileError, match="words.txt"):
        orvidan.read(tmp_path / "words.txt")
    with pytest.raises(ValueError):
        orvidan.read("-")
    with pytest.raises(orvidan.FileError, match="nowhere"):
        orvidan.write(survey, tmp_path / "nowhere" / "out.num")
    with pytest.raises(ValueError, match="rd"):
        orvidan.trace_points(survey, -1)
    with pytest.raises(ValueError, match="restarts"):
        orvidan.write(survey, tmp_path / "chains.gpkg", restarts=[0, 200])
    with pytest.raises(ValueError, match="restarts"):
        orvidan.write(survey, tmp_path / "chains.gpkg", restarts=[0, 5, 3])
    assert sorted(os.listdir(tmp_path)) == ["words.txt"]


@gis
def test_a_layer_of_lines_is_refused(tmp_path):
    (tmp_path / "lines.csv").write_text('WKT,id\n"LINESTRING (0 0,1 1)",1\n')
    ogr2ogr("-f", "GPKG", tmp_path / "lines.gpkg", tmp_path / "lines.csv")
    with pytest.raises(orvidan.FileError, match="linie"):
        orvidan.read(tmp_path / "lines.gpkg")


def test_radii_are_those_of_info(survey):
    info = num("info", SURVEY, "--cyd", 1).stdout
    distances = orvidan.neighbour_distances(survey.x, survey.y)
    for label, key in [("Nejmensi vzdalenost", "smallest"), ("Median vzdalenosti", "median"),
                       ("90. percentil vzdalenosti", "percentile90")]:
        shown = re.search(label + r" k nejblizsimu sousedovi: (\S+)", info).group(1)
        assert float(shown) == distances[key]
    shown = re.search(r"rd pro asi 5, 10 a 20 bodu v elipse pri cyd 1: (.+)", info).group(1)
    radii = orvidan.gather_radii(survey.x, survey.y, cyd=1)
    assert ["%.3g" % radii[k] for k in (5, 10, 20)] == shown.split()
    assert orvidan.neighbour_distances([0], [0]) is None
    assert orvidan.gather_radii(np.arange(19), np.arange(19)) is None


def test_a_pickled_result_keeps_every_field(survey):
    result = orvidan.trace(survey.x, survey.y, 5, 1, labels=True, restarts=True)
    again = pickle.loads(pickle.dumps(result))
    fields = [name for name in dir(result) if not name.startswith("_")]
    assert len(fields) >= 12
    for name in fields:
        ours, theirs = getattr(again, name), getattr(result, name)
        if isinstance(theirs, np.ndarray):
            assert np.array_equal(ours, theirs), name
        else:
            assert ours == theirs, name


def test_codes_are_carried_as_the_commonest_value():
    # Three points of one gather: classes 2, 2 and 6, intensities 10, 20, 60.
    x, y = [0.0, 0.1, 0.2], [0.0, 0.0, 0.0]
    points = orvidan.Points(x, y, attributes={"classification": np.array([2, 2, 6]),
                                              "intensity": [10.0, 20.0, 60.0]})
    assert points.codes == ("classification",)
    traced = orvidan.trace_points(points, 1, cyd=1)
    assert traced.centroids.attributes["classification"].tolist() == [2]
    assert traced.centroids.attributes["intensity"].tolist() == [30]
    assert "classification" in traced.centroids.codes
    # codes= chooses them, and pickling keeps them.
    named = orvidan.Points(x, y, attributes={"group": [1.0, 1.0, 3.0]}, codes=["group"])
    assert pickle.loads(pickle.dumps(named)).codes == ("group",)
    with pytest.raises(ValueError, match="not an attribute"):
        orvidan.Points(x, y, codes=["missing"])


def test_texts_are_carried_as_the_commonest_word(tmp_path):
    # Two gathers: oak twice against elm; "Říp" and a byte that is no UTF-8
    # once each, the smaller in byte order ("R\xc5" < "\xff") taken.
    (tmp_path / "trees.csv").write_bytes(
        b"x,y,name,height\n0,0,oak,1\n0.1,0,elm,2\n0.2,0,oak,3\n"
        b"10,0,\xff,4\n10.1,0,\xc5\x98\xc3\xadp,5\n10.2,0,,6\n")
    points = orvidan.read(tmp_path / "trees.csv")
    names = points.attributes["name"]
    assert names.dtype == object
    assert names.tolist() == ["oak", "elm", "oak", "\udcff", "Říp", None]
    assert points.codes == ()
    traced = orvidan.trace_points(points, 0.5)
    assert traced.centroids.attributes["name"].tolist() == ["oak", "Říp"]
    # The companion's trace of the file, byte for byte, and the bytes that
    # are no UTF-8 written back as they came.
    orvidan.write(traced.centroids, tmp_path / "ours.csv")
    num("trace", tmp_path / "trees.csv", tmp_path / "theirs.csv", "--rd", 0.5)
    assert (tmp_path / "ours.csv").read_bytes() == (tmp_path / "theirs.csv").read_bytes()
    orvidan.write(points, tmp_path / "again.csv")
    assert b",\xff\n" in (tmp_path / "again.csv").read_bytes()
    # Made in Python, pickled, and refused when a value is no str or None.
    made = orvidan.Points([0, 0.1], [0, 0], attributes={"name": ["a", None]})
    assert pickle.loads(pickle.dumps(made)).attributes["name"].tolist() == ["a", None]
    assert orvidan.Points([0], [0], attributes={"n": np.array(["x"])}).attributes["n"][0] == "x"
    with pytest.raises(TypeError, match="str or None, not int"):
        orvidan.Points([0, 1], [0, 0], attributes={"name": np.array(["a", 1], dtype=object)})
    with pytest.raises(ValueError, match="2 elements"):
        orvidan.Points([0, 1], [0, 0], attributes={"name": ["a"]})
    with pytest.warns(UserWarning, match="LAS neuchova texty, vynechany jsou atributy: name"):
        orvidan.write(points, tmp_path / "trees.las")
