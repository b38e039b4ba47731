"""orvidan.trace on large fields: contiguous arrays are traced where they lie,
an (n, 2) array's copy becomes the tracer's index, and other Python threads
run while the field is traced."""
import json
import math
import os
import subprocess
import sys
import textwrap
import threading
import time

import numpy as np

import orvidan

POINTS = 10_000_000
# About forty points a gather in the unit square at cyd 0.2: few centroids,
# so that their block (16 bytes a record) stays small beside the tracer's.
RD = math.sqrt(40 * 0.2 / (math.pi * POINTS))

# Peak resident memory added by one trace, in bytes a point, measured in a
# fresh interpreter whose peak until then is the field itself.
GROWTH_SCRIPT = textwrap.dedent("""
    import json, resource, sys
    import numpy as np
    import orvidan

    points, rd, form, labels = int(sys.argv[1]), float(sys.argv[2]), sys.argv[3], sys.argv[4] == "1"
    rng = np.random.default_rng(11)
    if form == "xy":
        field = (rng.random((points, 2)),)
    else:
        field = (rng.random(points), rng.random(points))
    before = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    result = orvidan.trace(*field, rd=rd, labels=labels)
    after = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss
    print(json.dumps({"bytes_a_point": (after - before) * 1024 / points, "records": result.records}))
""")


def growth(form, labels):
    run = subprocess.run([sys.executable, "-c", GROWTH_SCRIPT, str(POINTS), repr(RD), form,
                          "1" if labels else "0"],
                         env=dict(os.environ, OPENBLAS_NUM_THREADS="1"),
                         capture_output=True, text=True, check=True)
    measured = json.loads(run.stdout)
    assert measured["records"] > POINTS // 100
    return measured["bytes_a_point"]


# What a trace adds at its peak, in bytes a point, beside the caller's arrays
# (bench/library_memory at 10^7 points): the span path about 30, the move path
# 40 with the field it takes, labels 8 more. A binding that copied contiguous
# arrays into a field would show the move path's 40, one that traced a copy of
# an (n, 2) array by span 16 + 30; each limit lies halfway.
SPAN_PATH = 30
MOVE_PATH = 40
LABELS = 8


def test_contiguous_arrays_are_not_copied():
    assert growth("split", labels=False) < (SPAN_PATH + MOVE_PATH) / 2


def test_labels_are_not_copied():
    assert growth("split", labels=True) < (SPAN_PATH + MOVE_PATH) / 2 + LABELS


def test_copy_of_an_xy_array_becomes_the_index():
    assert growth("xy", labels=False) < (MOVE_PATH + 16 + SPAN_PATH) / 2


def test_other_threads_run_while_tracing():
    rng = np.random.default_rng(5)
    x, y = rng.random(2_000_000), rng.random(2_000_000)
    rd = math.sqrt(10 * 0.2 / (math.pi * len(x)))
    done = threading.Event()

    def trace():
        started = time.perf_counter()
        orvidan.trace(x, y, rd)
        trace.seconds = time.perf_counter() - started
        done.set()

    worker = threading.Thread(target=trace)
    longest_wait = 0.0
    last = time.perf_counter()
    worker.start()
    while not done.is_set():
        now = time.perf_counter()
        longest_wait = max(longest_wait, now - last)
        last = now
    worker.join()
    # Holding the GIL would stall this loop for the whole trace.
    assert longest_wait < trace.seconds / 2
