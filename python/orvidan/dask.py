"""Tracing campaigns of many files on a dask.distributed cluster.

Each task traces one whole field: the fields of a campaign are independent,
and the trace of one field never splits, because the sweep is one path whose
every step depends on the points all earlier gathers left (see the README).
The tasks read and write through the companion's formats on the worker that
runs them, so the files must lie where every worker sees them under the same
names; only settings, names and figures (or, without a target folder, the
centroids) travel between the client and the workers.
"""
import collections
import os
import time

import orvidan

#: What trace_files() returns for a file written into a folder: the figures of
#: the summary table of ``orvidan-num trace SOURCE... --to FOLDER``.
FileTrace = collections.namedtuple(
    "FileTrace", "source target points records untraced islets chains seconds")


def target_name(source, folder, extension=None):
    """The file in `folder` that the trace of `source` goes to, as the batch
    names it: the source's own name, its extension replaced by `extension`
    (with or without the dot) when one is given."""
    name = os.path.basename(os.fspath(source))
    if extension is not None:
        extension = extension if extension.startswith(".") else "." + extension
        stem, dot, _ = name.rpartition(".")
        name = (stem if dot and stem else name) + extension
    return os.path.join(os.fspath(folder), name)


def _trace_into(source, target, rd, cyd, whole_field, layer):
    start = time.monotonic()
    points = orvidan.read(source, layer=layer)
    traced = orvidan.trace_points(points, rd, cyd, whole_field=whole_field)
    result = traced.result
    orvidan.write(traced.centroids, target, restarts=result.restarts)
    return FileTrace(os.fspath(source), target, result.points, result.records, result.untraced,
                     result.islets, result.chains, time.monotonic() - start)


def _trace(source, rd, cyd, whole_field, layer):
    points = orvidan.read(source, layer=layer)
    return orvidan.trace(points.x, points.y, rd, cyd, whole_field=whole_field)


def trace_files(paths, rd, cyd=0.2, *, client=None, to=None, whole_field=False, layer=None,
                extension=None):
    """Traces every file of `paths` with the same settings, one task a file, on
    the dask.distributed `client` (the current one when None).

    Without `to`, returns the TraceResult of each file in the order of `paths`
    (its centroids are orvidan.trace()'s of the points orvidan.read() gives).
    With `to`, a folder every worker can write, writes each file's centroids
    there as ``orvidan-num trace SOURCE... --to FOLDER [--as EXTENSION]``
    does, under the source's name (target_name()), and returns a FileTrace of
    each. `layer` chooses the layer of GIS sources.

    Every task runs to its end: when some fail, the first failure (a
    FileError naming its file) is raised once all have finished, and the
    files of the others are written all the same.
    """
    import distributed

    if client is None:
        client = distributed.get_client()
    sources = [os.fspath(path) for path in paths]
    if to is None:
        futures = [client.submit(_trace, source, rd, cyd, whole_field, layer, pure=False)
                   for source in sources]
    else:
        targets = [target_name(source, to, extension) for source in sources]
        repeated = [t for t, n in collections.Counter(targets).items() if n > 1]
        if repeated:
            raise ValueError("orvidan.dask.trace_files: several sources go to " + repeated[0])
        futures = [client.submit(_trace_into, source, target, rd, cyd, whole_field, layer,
                                 pure=False)
                   for source, target in zip(sources, targets)]
    distributed.wait(futures)
    return client.gather(futures)
