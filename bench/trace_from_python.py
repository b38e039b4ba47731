"""trace_from_python: does what the orvidan program does to a point file, with
the Python module: reads the field, traces it, writes the centroids. Prints
the field's size, the records made, the seconds of the trace call alone, the
process's peak resident memory in bytes a point, and what the call itself
added at its peak over what the process held before it (the interpreter,
numpy and the caller's arrays): the peak resident size is reset just before
the call (/proc/self/clear_refs).

Usage: PYTHONPATH=build/bench/python python3 bench/trace_from_python.py FIELD.num RD OUTPUT.num [xy|split]

  xy     the file's (n, 2) array is passed as it is: the module copies it
         into the field that the trace takes by move (the default)
  split  X and Y are first made two contiguous arrays, traced in place

cyd is 0.2, as in the tables of docs/performance.md.
"""
import resource
import sys
import time

import numpy as np

import orvidan


def main(argv):
    if len(argv) not in (4, 5) or (len(argv) == 5 and argv[4] not in ("xy", "split")):
        sys.exit(__doc__)
    field, rd, output = argv[1], float(argv[2]), argv[3]
    form = argv[4] if len(argv) == 5 else "xy"
    xy = np.fromfile(field, dtype="<f8").reshape(-1, 2)
    if form == "split":
        x, y = xy[:, 0].copy(), xy[:, 1].copy()
        del xy
        arrays = (x, y)
    else:
        arrays = (xy,)
    before = resident_kib("VmRSS")
    with open("/proc/self/clear_refs", "w") as clear:
        clear.write("5")
    started = time.perf_counter()
    result = orvidan.trace(*arrays, rd=rd, cyd=0.2)
    seconds = time.perf_counter() - started
    added = (resident_kib("VmHWM") - before) * 1024
    result.centroids.astype("<f8").tofile(output)
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss * 1024
    points = max(result.points, 1)
    print(f"points {result.points} records {result.records} trace {seconds:.4f} s "
          f"peak {peak / points:.1f} bytes/point, the call {added / points:.1f} beyond")


def resident_kib(field):
    """A size of /proc/self/status (VmRSS, VmHWM) in KiB."""
    with open("/proc/self/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1])
    return 0


if __name__ == "__main__":
    main(sys.argv)
