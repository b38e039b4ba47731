"""orvidan.dask.trace_files on a LocalCluster of two worker processes against
`orvidan-num trace` of the same files: the results in order, the files
written byte for byte, and a failing file that leaves the others' written."""
import os
import subprocess

import numpy as np
import pytest

import orvidan

distributed = pytest.importorskip("distributed")
import orvidan.dask  # noqa: E402  (after the skip without distributed)

EXAMPLES = os.environ["ORVIDAN_EXAMPLES"]
NUM = os.environ["ORVIDAN_NUM_PROGRAM"]


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None, scheduler_port=0,
                                  host="127.0.0.1") as cluster:
        with distributed.Client(cluster) as connected:
            yield connected


@pytest.fixture
def campaign(tmp_path):
    """Fields of several formats and shapes: a track, a cluster, a swath, the survey."""
    random = np.random.default_rng(24)
    fields = tmp_path / "fields"
    fields.mkdir()
    t = np.linspace(0, 40, 3000)
    track = np.column_stack([t, np.sin(t / 3) + random.normal(0, 0.05, t.size)])
    cluster = random.normal(0, 1, (4000, 2))
    swath = random.uniform(0, [30, 3], (5000, 2))
    track.astype("<f8").tofile(fields / "track.num")
    np.savetxt(fields / "cluster.txt", cluster, header="x y", comments="")
    np.savetxt(fields / "swath.csv", swath, delimiter=",", header="x,y", comments="")
    paths = [fields / "track.num", fields / "cluster.txt", fields / "swath.csv",
             os.path.join(EXAMPLES, "survey.las")]
    return [str(p) for p in paths]


def test_results_in_order_are_the_companions(client, campaign, tmp_path):
    results = orvidan.dask.trace_files(campaign, 0.5, 1, client=client)
    assert [r.points for r in results] == [3000, 4000, 5000, 160]
    for path, result in zip(campaign, results):
        target = tmp_path / (os.path.basename(path) + ".num")
        subprocess.run([NUM, "trace", path, target, "--rd", "0.5", "--cyd", "1"],
                       check=True, capture_output=True)
        assert result.centroids.astype("<f8").tobytes() == target.read_bytes(), path
    # The current client, and the whole field.
    with client.as_current():
        whole = orvidan.dask.trace_files(campaign[:1], 0.5, whole_field=True)
    assert whole[0].untraced == 0


def test_files_written_are_the_batchs(client, campaign, tmp_path):
    to = tmp_path / "traced"
    to.mkdir()
    figures = orvidan.dask.trace_files(campaign, 0.5, 1, client=client, to=to, extension="txt")
    assert [os.path.basename(f.target) for f in figures] == [
        "track.txt", "cluster.txt", "swath.txt", "survey.txt"]
    batch = tmp_path / "batch"
    subprocess.run([NUM, "trace", *campaign, "--to", batch, "--as", "txt", "--rd", "0.5",
                    "--cyd", "1"], check=True, capture_output=True)
    for figure in figures:
        name = os.path.basename(figure.target)
        assert (to / name).read_bytes() == (batch / name).read_bytes(), name
        assert figure.records == (to / name).read_text().count("\n") - 1


def test_a_failing_file_leaves_the_others_written(client, campaign, tmp_path):
    to = tmp_path / "traced"
    to.mkdir()
    broken = tmp_path / "broken.txt"
    broken.write_text("x y\n1 2\nthree four\n")
    paths = [campaign[0], str(broken), campaign[1]]
    with pytest.raises(orvidan.FileError, match="broken.txt"):
        orvidan.dask.trace_files(paths, 0.5, client=client, to=to)
    assert sorted(os.listdir(to)) == ["cluster.txt", "track.num"]
    with pytest.raises(ValueError, match="several sources"):
        orvidan.dask.trace_files([campaign[1], campaign[1]], 0.5, client=client, to=to)
