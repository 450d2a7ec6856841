"""v3ds.batch.convert on a local Dask cluster of two worker processes: a
folder of real files, one broken file, one worker killed during the run."""

import os
import signal

import pytest

import v3ds
import v3ds.batch
from conftest import REAL_FILES, validate_gltf

distributed = pytest.importorskip("distributed")


@pytest.fixture
def client():
    cluster = v3ds.batch.local_cluster(2)
    with v3ds.batch.local_client(cluster) as connected:
        yield connected
    cluster.close()


def test_convert_survives_a_broken_file_and_a_killed_worker(client, sample, tmp_path):
    if not REAL_FILES:
        pytest.skip("no real files installed (assimp-testmodels, s3d-data)")
    broken = tmp_path / "in" / "broken.3ds"
    broken.parent.mkdir()
    broken.write_bytes(b"MM\x10\x00\x00\x00not a model")
    folders = sorted({os.path.dirname(path) for path in REAL_FILES})
    workers = client.run(os.getpid)
    assert len(workers) == 2
    killed = []

    def kill_one_worker(source, ok, detail):
        if not killed:  # a worker dies with most of the files still to do
            pid = sorted(workers.values())[0]
            os.kill(pid, signal.SIGKILL)
            killed.append(pid)

    out = tmp_path / "out"
    report = v3ds.batch.convert(folders + [sample, broken], out, client=client, progress=kill_one_worker)

    assert killed
    # Some real files hold nothing to draw (s3d's net): failed, said so.
    empty = [path for path in REAL_FILES if not any(len(obj.indices) for obj in v3ds.load(path).objects)]
    failed = dict(report.failed)
    assert sorted(failed) == sorted([str(broken)] + empty)
    assert failed[str(broken)]  # the library's messages say why
    assert all("nothing to draw" in failed[path][-1] for path in empty)
    sources = [source for source, _output in report.converted]
    assert sorted(sources) == sorted(set(REAL_FILES) - set(empty) | {sample})
    outputs = [output for _source, output in report.converted]
    assert len(set(outputs)) == len(outputs) and all(os.path.isfile(output) for output in outputs)
    assert sorted(os.listdir(out)) == sorted(os.path.basename(output) for output in outputs)  # no temporary files
    assert report.seconds > 0 and f"{len(failed)} failed" in str(report)
    validate_gltf(*outputs)


def test_convert_writes_gltf_with_its_files(client, sample, tmp_path):
    report = v3ds.batch.convert([sample, sample], tmp_path, client=client, fmt="gltf")
    assert not report.failed
    assert sorted(os.path.basename(o) for _s, o in report.converted) == ["corvane-2.gltf", "corvane.gltf"]
    assert {"corvane.bin", "corvane-2.bin"} <= set(os.listdir(tmp_path))
    validate_gltf(*(o for _s, o in report.converted))
    with pytest.raises(ValueError):
        v3ds.batch.convert([sample], tmp_path, client=client, fmt="obj")


def test_leftover_temporaries_of_written_outputs_are_removed(tmp_path):
    # What a worker killed while writing leaves: the hidden temporary of an
    # output (or of a .gltf's .bin) that was converted again since.
    names = ["a.glb", ".a.glb.nengovi9.tmp", "b.gltf", "b.bin", ".b.bin.q1w2e3r4.tmp", ".c.glb.12345678.tmp", ".hidden"]
    for name in names:
        (tmp_path / name).write_bytes(b"")
    v3ds.batch._remove_leftovers(str(tmp_path), [str(tmp_path / "a.glb"), str(tmp_path / "b.gltf")])
    assert sorted(os.listdir(tmp_path)) == [".c.glb.12345678.tmp", ".hidden", "a.glb", "b.bin", "b.gltf"]
