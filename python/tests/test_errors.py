"""orvidan.trace refuses bad input with TypeError or ValueError and a message
that names the fault, and reports exhausted memory as MemoryError."""
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import orvidan

X = np.array([0.0, 1.0, 2.0])
Y = np.array([0.0, 0.5, 1.0])

# (call, exception, words of its message)
BAD_CALLS = {
    "complex x": (lambda: orvidan.trace(X + 1j, Y, 0.5), TypeError,
                  "x must hold real numbers that numpy casts to float64 safely (floating, "
                  "integer or bool), not complex128"),
    "string y": (lambda: orvidan.trace(X, ["a", "b", "c"], 0.5), TypeError, "y must hold real numbers"),
    "object x": (lambda: orvidan.trace(np.array([0.0, None, 1]), Y, 0.5), TypeError, "x must hold"),
    "rd missing": (lambda: orvidan.trace(X, Y), TypeError, "rd is required"),
    "rd a string": (lambda: orvidan.trace(X, Y, "0.5"), TypeError, ""),
    "x 2-D beside y": (lambda: orvidan.trace(np.zeros((3, 2)), Y, 0.5), ValueError,
                       "x and y must be one-dimensional, got shapes (3, 2) and (3,)"),
    "y 0-D": (lambda: orvidan.trace(X, 1.0, 0.5), ValueError, "one-dimensional"),
    "(n, 3) without y": (lambda: orvidan.trace(np.zeros((3, 3)), rd=0.5), ValueError,
                         "without y, x must be an (n, 2) array of X, Y rows, got shape (3, 3)"),
    "1-D without y": (lambda: orvidan.trace(X, rd=0.5), ValueError, "(n, 2) array"),
    "lengths differ": (lambda: orvidan.trace(X, Y[:2], 0.5), ValueError,
                       "x and y differ in length: 3 and 2"),
    "ragged list": (lambda: orvidan.trace([[0.0, 1.0], [2.0]], rd=0.5), ValueError, ""),
    "rd negative": (lambda: orvidan.trace(X, Y, -0.5), ValueError,
                    "rd must be finite and not negative, got -0.5"),
    "rd NaN": (lambda: orvidan.trace(X, Y, float("nan")), ValueError, "rd must be finite"),
    "rd infinite": (lambda: orvidan.trace(X, Y, float("inf")), ValueError, "rd must be finite"),
    "cyd negative": (lambda: orvidan.trace(X, Y, 0.5, -1.0), ValueError,
                     "cyd must be finite and not negative, got -1.0"),
    "threads negative": (lambda: orvidan.trace(X, Y, 0.5, threads=-1), ValueError,
                         "threads must be 0 or more, got -1"),
    "cyd NaN": (lambda: orvidan.trace(X, Y, 0.5, float("nan")), ValueError, "cyd must be finite"),
    "cyd infinite": (lambda: orvidan.trace(X, Y, 0.5, float("inf")), ValueError, "cyd must be finite"),
    "bad rd, empty field": (lambda: orvidan.trace([], [], -1.0), ValueError, "rd must be finite"),
}


@pytest.mark.parametrize("name", BAD_CALLS)
def test_bad_input_raises(name):
    call, exception, words = BAD_CALLS[name]
    with pytest.raises(exception) as raised:
        call()
    assert words in str(raised.value)


def test_real_types_are_converted():
    as_float = orvidan.trace(X, Y, 0.5).centroids
    for x, y in ((X.astype(np.float32), Y.astype(np.float32)),
                 (np.array([0, 1, 2]), Y),
                 ([0, 1, 2], [0.0, 0.5, 1.0])):
        assert orvidan.trace(x, y, 0.5).centroids.tobytes() == as_float.tobytes()


def test_integers_beyond_two_to_the_53_round_as_numpy_rounds_them():
    # 2**53 + 1 has no float64: it is traced as numpy's float64 of it, 2**53.
    x = np.array([2**53 + 1, 2**53 + 5, 2**53 + 9], dtype=np.int64)
    y = np.array([0, 1, 0], dtype=np.int64)
    rounded = orvidan.trace(x.astype(np.float64), y.astype(np.float64), 3.0).centroids
    assert orvidan.trace(x, y, 3.0).centroids.tobytes() == rounded.tobytes()
    assert x.astype(np.float64)[0] == 2.0**53


# Under a limit on the address space just above what the process holds, the
# tracer's index (and, for an (n, 2) array, the copy) cannot be had; bad
# settings are still told as such.
MEMORY_SCRIPT = textwrap.dedent("""
    import resource
    import numpy as np
    import orvidan

    n = 2_000_000
    x = np.random.default_rng(1).random(n)
    y = np.random.default_rng(2).random(n)
    xy = np.stack([x, y], axis=1)
    with open("/proc/self/status") as status:
        size = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmSize:"))
    soft, hard = resource.getrlimit(resource.RLIMIT_AS)
    resource.setrlimit(resource.RLIMIT_AS, (size + (16 << 20), hard))
    for call in (lambda: orvidan.trace(x, y, 0.001), lambda: orvidan.trace(xy, rd=0.001),
                 lambda: orvidan.trace(xy, rd=-1.0)):
        try:
            call()
            print("traced")
        except (MemoryError, ValueError) as error:
            print(type(error).__name__ + ":", error)
    resource.setrlimit(resource.RLIMIT_AS, (soft, hard))
    print("after:", orvidan.trace(x[:1000], y[:1000], 0.01).records > 0)
""")


def test_memory_exhaustion_raises_memory_error():
    env = dict(os.environ, OPENBLAS_NUM_THREADS="1")
    run = subprocess.run([sys.executable, "-c", MEMORY_SCRIPT], env=env,
                         capture_output=True, text=True, check=True)
    lines = run.stdout.splitlines()
    assert lines[0] == "MemoryError: orvidan.trace: not enough memory for the index of the field"
    assert lines[1] == "MemoryError: orvidan.trace: not enough memory for a copy of 2000000 points"
    # Bad settings are told before the copy is attempted.
    assert lines[2] == "ValueError: orvidan.trace: rd must be finite and not negative, got -1.0"
    assert lines[3] == "after: True"


# A thread that cannot be started just as memory runs out (the library of
# tests/faults, preloaded, makes it so): the trace goes on with the threads it
# has, and the memory it then cannot have is a MemoryError, also in a Python
# thread whose thread-local data the C library has yet to give, never the end
# of the interpreter.
THREAD_START_SCRIPT = textwrap.dedent("""
    import ctypes
    import threading
    import numpy as np
    import orvidan

    faults = ctypes.CDLL(None)
    x = np.random.default_rng(1).random(100_000)
    y = np.random.default_rng(2).random(100_000)

    def trace():
        faults.orvidan_fault_arm()
        try:
            orvidan.trace(x, y, 0.001, threads=4)
            print("traced")
        except MemoryError as error:
            print("MemoryError:", error)
        faults.orvidan_fault_disarm()

    thread = threading.Thread(target=trace)
    thread.start()
    thread.join()
    print("after:", orvidan.trace(x, y, 0.001, threads=4).records > 0)
""")


def test_a_thread_that_cannot_start_as_memory_runs_out_raises_memory_error():
    faults = os.environ.get("ORVIDAN_THREAD_START_FAULTS")
    if not faults:
        pytest.skip("the fault library of tests/faults is not built")
    env = dict(os.environ, LD_PRELOAD=faults, OPENBLAS_NUM_THREADS="1")
    run = subprocess.run([sys.executable, "-c", THREAD_START_SCRIPT], env=env,
                         capture_output=True, text=True)
    assert (run.returncode, run.stderr) == (0, "")
    assert run.stdout.splitlines() == [
        "MemoryError: orvidan.trace: not enough memory for the index of the field",
        "after: True"]
