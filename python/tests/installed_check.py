"""Traces the sample field with the module installed in argv[1] and compares
the centroids with the program's output file, byte for byte."""
import os
import sys

import numpy as np

import orvidan

module_dir, examples = sys.argv[1:3]
if os.path.dirname(os.path.realpath(orvidan.__file__)) != os.path.realpath(module_dir):
    sys.exit(f"orvidan was imported from {orvidan.__file__}, not from {module_dir}")
xy = np.fromfile(os.path.join(examples, "sample.num"), dtype="<f8").reshape(-1, 2)
result = orvidan.trace(xy, rd=0.5, cyd=1.0)
with open(os.path.join(examples, "sample-traced.expected.num"), "rb") as expected:
    if result.centroids.astype("<f8").tobytes() != expected.read():
        sys.exit("the installed module's centroids differ from the program's")
