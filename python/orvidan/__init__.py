"""ORVIDAN's tracing sweep over numpy arrays and the companion's point files.

orvidan.trace() thins a planar point field into the centroids of its gathers,
bit for bit as the orvidan program does. orvidan.read() and orvidan.write()
read and write points with their attributes through the companion
orvidan-num's formats (point files, text, LAS, GIS), orvidan.trace_points()
traces them as `orvidan-num trace` does, and orvidan.dask traces many files on
a dask.distributed cluster.
"""
import os as _os

from orvidan import _locations
from orvidan._orvidan import (FileError, Points, TracedPoints, TraceResult, __version__,
                              gather_radii, neighbour_distances, read, trace, trace_points, write)
from orvidan._orvidan import _set_gis_library

__all__ = ["FileError", "Points", "TracedPoints", "TraceResult", "gather_radii",
           "neighbour_distances", "read", "trace", "trace_points", "write"]

if _locations.GIS_LIBRARY is not None:
    _set_gis_library(_os.path.join(_os.path.dirname(__file__), _locations.GIS_LIBRARY))
