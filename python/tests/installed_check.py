"""Traces the sample field with the package installed in argv[1] and compares
the centroids with the program's output file, byte for byte; where the build
has GDAL, writes and reads a GeoPackage through the installed GIS library."""
import os
import sys
import tempfile

import numpy as np

import orvidan

module_dir, examples = sys.argv[1:3]
if os.path.dirname(os.path.realpath(orvidan.__file__)) != os.path.realpath(
        os.path.join(module_dir, "orvidan")):
    sys.exit(f"orvidan was imported from {orvidan.__file__}, not from {module_dir}")
xy = np.fromfile(os.path.join(examples, "sample.num"), dtype="<f8").reshape(-1, 2)
result = orvidan.trace(xy, rd=0.5, cyd=1.0)
with open(os.path.join(examples, "sample-traced.expected.num"), "rb") as expected:
    if result.centroids.astype("<f8").tobytes() != expected.read():
        sys.exit("the installed module's centroids differ from the program's")
if orvidan._locations.GIS_LIBRARY is not None:
    library = os.path.realpath(os.path.join(os.path.dirname(orvidan.__file__),
                                            orvidan._locations.GIS_LIBRARY))
    if not library.startswith(os.path.realpath(os.path.join(module_dir, "../../.."))):
        sys.exit(f"the installed package finds the GIS library outside its prefix: {library}")
    with tempfile.TemporaryDirectory() as folder:
        target = os.path.join(folder, "traced.gpkg")
        orvidan.write(orvidan.Points(result.centroids[:, 0], result.centroids[:, 1]), target)
        if not np.array_equal(orvidan.read(target).x, result.centroids[:, 0]):
            sys.exit("the GeoPackage read back differs from the centroids written")
