"""orvidan.trace against the orvidan program: the centroids byte for byte, the
summary against the program's statistics, and the labels and restarts
replayed through the sweep's own rules in numpy's 80-bit long double."""
import os
import re
import subprocess

import numpy as np
import pytest

import orvidan

EXAMPLES = os.environ["ORVIDAN_EXAMPLES"]
PROGRAM = os.environ["ORVIDAN_PROGRAM"]

# The replays compute as the tracer does only in the x87 format.
x87 = pytest.mark.skipif(np.finfo(np.longdouble).nmant != 63,
                         reason="numpy's longdouble is not the 80-bit x87 type here")


def sample():
    return np.fromfile(os.path.join(EXAMPLES, "sample.num"), dtype="<f8").reshape(-1, 2)


def expected_sample_bytes():
    with open(os.path.join(EXAMPLES, "sample-traced.expected.num"), "rb") as f:
        return f.read()


def program_number(value):
    """A setting as the program's command line takes it: zero only as "0"."""
    return "0" if value == 0 else repr(value)


def run_program(tmp_path, xy, rd, cyd):
    """The program's output file and its statistics for the field xy."""
    field = tmp_path / "field.num"
    traced = tmp_path / "traced.num"
    xy.astype("<f8").tofile(field)
    run = subprocess.run([PROGRAM, "-fic", str(field), "-foc", str(traced),
                          "-rd", program_number(rd), "-cyd", program_number(cyd)],
                         capture_output=True, text=True, check=True)
    return traced.read_bytes(), run.stdout


def program_statistics(stdout):
    def number(pattern):
        found = re.search(pattern, stdout, re.MULTILINE)
        return int(found.group(1)) if found else 0
    interval = re.search(r"^Interval (\S+) nebyl zohlednen$", stdout, re.MULTILINE)
    return {"records": number(r"^Zapsano (\d+) bodu$"),
            "untraced": number(r"^(\d+) bodu nebylo zapocteno$"),
            "islets": number(r"^Nalezeno (\d+) ostruvku$"),
            "interval": interval.group(1) if interval else None}


def module_statistics(result):
    interval = result.interval
    return {"records": result.records, "untraced": result.untraced, "islets": result.islets,
            "interval": None if interval is None else "%f,%f" % interval}


# Every way of passing the sample field: in place, and the copies.
CALLING_FORMS = {
    "x and y contiguous": lambda xy: ((xy[:, 0].copy(), xy[:, 1].copy()), {}),
    "(n, 2) array": lambda xy: ((xy,), {}),
    "(n, 2) Fortran-ordered": lambda xy: ((np.asfortranarray(xy),), {}),
    "x and y strided views": lambda xy: ((xy[:, 0], xy[:, 1]), {}),
    "big-endian arrays": lambda xy: ((xy[:, 0].astype(">f8"), xy[:, 1].astype(">f8")), {}),
    "lists": lambda xy: ((xy[:, 0].tolist(), xy[:, 1].tolist()), {}),
    "y as None": lambda xy: ((xy, None), {}),
}


@pytest.mark.parametrize("form", CALLING_FORMS)
def test_sample_centroids_are_the_programs_bytes(form):
    args, kwargs = CALLING_FORMS[form](sample())
    result = orvidan.trace(*args, rd=0.5, cyd=1.0, **kwargs)
    assert result.centroids.dtype == np.float64
    assert result.centroids.shape == (result.records, 2)
    assert result.centroids.astype("<f8").tobytes() == expected_sample_bytes()


def test_positional_rd_and_cyd():
    xy = sample()
    result = orvidan.trace(xy[:, 0].copy(), xy[:, 1].copy(), 0.5, 1.0)
    assert result.centroids.tobytes() == expected_sample_bytes()
    assert orvidan.trace(xy, None, 0.5, 1.0).centroids.tobytes() == expected_sample_bytes()


def test_sample_summary_is_the_programs():
    xy = sample()
    result = orvidan.trace(xy, rd=0.5, cyd=1.0)
    with open(os.path.join(EXAMPLES, "sample-run.expected.txt")) as f:
        assert module_statistics(result) == program_statistics(f.read())
    assert result.points == len(xy)
    assert result.min_x == xy[:, 0].min() and result.max_x == xy[:, 0].max()
    assert result.end in ("passed_rightmost", "no_active_point")
    assert result.labels is None and result.restarts is None
    assert "records=1888" in repr(result)


def centroid_by_gathering_rule(xs, ys):
    """Sums in file order, each addition in long double rounded to double, then
    the division in long double rounded to double."""
    sx = sy = np.float64(0.0)
    for px, py in zip(xs, ys):
        sx = np.float64(np.longdouble(sx) + np.longdouble(px))
        sy = np.float64(np.longdouble(sy) + np.longdouble(py))
    count = np.longdouble(len(xs))
    return (np.float64(np.longdouble(sx) / count), np.float64(np.longdouble(sy) / count))


def inside_ellipse(rd, cyd, pos_x, pos_y, xs, ys):
    """The tracer's exact test, every operation rounded to long double."""
    dx = np.longdouble(pos_x) - xs.astype(np.longdouble)
    t = (np.longdouble(pos_y) - ys.astype(np.longdouble)) * np.longdouble(cyd)
    return np.longdouble(rd) >= np.sqrt(dx * dx + t * t)


def check_labels_and_restarts(xy, rd, cyd, result):
    """Replays the sweep from the labels and restarts: each record gathers
    exactly the points labelled with it, from the points still active, around
    the previous centroid or, at a restart, around the leftmost active point,
    which the previous centroid's gather found empty; each centroid is the
    gathering rule's mean of its points."""
    xs, ys = xy[:, 0].copy(), xy[:, 1].copy()
    labels, restarts, centroids = result.labels, result.restarts, result.centroids
    assert labels.dtype == np.int64 and labels.shape == (len(xy),)
    assert restarts.dtype == np.int64
    assert labels.min() >= -1 and labels.max() < result.records
    assert np.count_nonzero(labels == -1) == result.untraced
    assert len(restarts) == result.chains
    assert restarts[0] == 0 and np.all(np.diff(restarts) > 0)
    restart_set = set(restarts.tolist())
    for record in range(result.records):
        active = (labels >= record) | (labels == -1)
        if record in restart_set:
            if record > 0:
                pos_x, pos_y = centroids[record - 1]
                assert not np.any(active & inside_ellipse(rd, cyd, pos_x, pos_y, xs, ys)), record
            candidates = np.flatnonzero(active)
            leftmost = candidates[np.argmin(xs[candidates])]
            pos_x, pos_y = xs[leftmost], ys[leftmost]
        else:
            pos_x, pos_y = centroids[record - 1]
        gathered = active & inside_ellipse(rd, cyd, pos_x, pos_y, xs, ys)
        members = np.flatnonzero(labels == record)
        assert np.array_equal(np.flatnonzero(gathered), members), record
        made = np.array(centroid_by_gathering_rule(xs[members], ys[members]))
        assert made.tobytes() == centroids[record].tobytes(), record


@x87
def test_sample_labels_and_restarts_replay_the_sweep():
    xy = sample()
    result = orvidan.trace(xy, rd=0.5, cyd=1.0, labels=True, restarts=True)
    assert result.centroids.tobytes() == expected_sample_bytes()
    check_labels_and_restarts(xy, 0.5, 1.0, result)


def clustered_field(seed, count):
    rng = np.random.default_rng(seed)
    centres = rng.random((count // 40, 2)) * 10.0
    xy = centres[rng.integers(0, len(centres), count)] + rng.normal(0.0, 0.05, (count, 2))
    xy[::10] = xy[5::10]  # duplicates (count is a multiple of ten)
    return xy


def with_inf(xy):
    xy = xy.copy()
    xy[len(xy) // 3, 0] = np.inf
    return xy


def with_nan(xy):
    xy = xy.copy()
    xy[len(xy) // 2, 1] = np.nan
    xy[len(xy) // 4, 0] = np.nan
    return xy


# Fields beyond the sample, traced by the program and the module.
FIELDS = {
    "clustered": (lambda: clustered_field(1, 3000), 0.08, 0.2, True),
    "clustered, cyd 0": (lambda: clustered_field(2, 2000), 0.05, 0.0, True),
    "uniform, rd 0": (lambda: np.random.default_rng(3).random((500, 2)), 0.0, 0.2, True),
    "infinite X": (lambda: with_inf(clustered_field(4, 1000)), 0.1, 0.2, False),
    "NaN coordinates": (lambda: with_nan(clustered_field(5, 1000)), 0.1, 0.2, False),
}


@pytest.mark.parametrize("name", FIELDS)
def test_fields_trace_as_the_program(tmp_path, name):
    make, rd, cyd, finite = FIELDS[name]
    xy = make()
    program_bytes, stdout = run_program(tmp_path, xy, rd, cyd)
    in_place = orvidan.trace(xy[:, 0].copy(), xy[:, 1].copy(), rd, cyd,
                             labels=True, restarts=True)
    copied = orvidan.trace(xy, rd=rd, cyd=cyd, labels=True, restarts=True)
    assert in_place.centroids.tobytes() == program_bytes
    assert copied.centroids.tobytes() == program_bytes
    assert np.array_equal(in_place.labels, copied.labels)
    assert np.array_equal(in_place.restarts, copied.restarts)
    assert module_statistics(in_place) == program_statistics(stdout)
    if finite and np.finfo(np.longdouble).nmant == 63:
        check_labels_and_restarts(xy, rd, cyd, in_place)


def test_non_finite_fields_end_as_described():
    result = orvidan.trace(with_inf(clustered_field(4, 1000)), rd=0.1)
    assert result.end == "ungatherable"
    assert result.max_x == np.inf
    # The sweep reached every finite point: the infinite one stopped nothing.
    assert (result.untraced, result.non_finite) == (1, None)
    # One NaN X in a line of points: the sweep stops short there, and the
    # result says so where the library's own end would be 'passed_rightmost'.
    xs = np.arange(2000) * 0.01
    ys = np.random.default_rng(1).random(2000) * 0.01
    xs[5] = np.nan
    stopped = orvidan.trace(xs, ys, 0.02)
    assert (stopped.end, stopped.non_finite) == ("ungatherable", 5)
    assert stopped.untraced > 1900
    clean = orvidan.trace(np.arange(10.0), np.zeros(10), 0.5)
    assert clean.non_finite is None
    all_nan = orvidan.trace([np.nan, np.nan], [0.0, 1.0], 0.5)
    assert (all_nan.records, all_nan.untraced, all_nan.end) == (0, 2, "ungatherable")


def test_empty_field():
    result = orvidan.trace(np.empty(0), np.empty(0), 0.5, labels=True, restarts=True)
    assert result.centroids.shape == (0, 2)
    assert result.labels.shape == (0,) and result.restarts.shape == (0,)
    assert (result.points, result.records, result.min_x, result.end) == (0, 0, None, "not_run")
    assert orvidan.trace(np.empty((0, 2)), rd=0.5).centroids.shape == (0, 2)


def test_results_own_their_memory():
    xy = sample()
    result = orvidan.trace(xy, rd=0.5, cyd=1.0, labels=True, restarts=True)
    for array in (result.centroids, result.labels, result.restarts):
        assert array.flags.c_contiguous and array.flags.writeable
        # Its own block, or the vector the trace filled through a capsule.
        assert array.flags.owndata or type(array.base).__name__ == "PyCapsule"
    centroids = result.centroids
    del result
    assert centroids.tobytes() == expected_sample_bytes()


def test_every_thread_count_gives_the_same_trace():
    # Large enough (above 2**16 points) for the index to be built on several threads.
    xy = clustered_field(6, 200000)
    xs, ys = xy[:, 0].copy(), xy[:, 1].copy()
    results = [orvidan.trace(xs, ys, 0.05, 0.2, labels=True, threads=threads)
               for threads in (1, 2, 15, 0)]
    for result in results[1:]:
        assert result.centroids.tobytes() == results[0].centroids.tobytes()
        assert np.array_equal(result.labels, results[0].labels)
        assert (result.records, result.untraced, result.islets) == (
            results[0].records, results[0].untraced, results[0].islets)


def test_threads_beyond_the_cpus_are_cut_to_them():
    import os
    import threading
    xy = clustered_field(7, 200000)
    cpus = len(os.sched_getaffinity(0))
    before = len(os.listdir("/proc/self/task"))
    most = [before]
    done = threading.Event()

    def watch():
        while not done.is_set():
            most[0] = max(most[0], len(os.listdir("/proc/self/task")))

    watcher = threading.Thread(target=watch)
    watcher.start()
    try:
        result = orvidan.trace(xy, rd=0.05, threads=10**6)
    finally:
        done.set()
        watcher.join()
    # The watcher itself is one thread more; the trace adds at most cpus - 1.
    assert most[0] - before - 1 <= cpus - 1
    assert result.centroids.tobytes() == orvidan.trace(xy, rd=0.05, threads=1).centroids.tobytes()
