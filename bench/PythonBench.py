"""The Python module's benchmark, in one run:

1. v3ds.load of the 30-object file (30 x 65535 vertices and faces) against
   the C interface's own v3ds_load_file + v3ds_scene_free, called through
   ctypes on the same libv3ds (a call costs microseconds against a load of
   tens of milliseconds); the two take turns, the ratio is the median of the
   turns' ratios. Also with every array of the scene viewed once.
2. v3ds.batch.convert of 200 files (real files of assimp-testmodels and
   s3d-data, copied under 200 names) on a LocalCluster of two worker
   processes against one, one thread each, in alternating turns; files per
   second and the median ratio.

Usage: PYTHONPATH=<build>/python python3 bench/PythonBench.py MODEL30 LIBV3DS
"""

import ctypes
import glob
import os
import shutil
import statistics
import sys
import tempfile
import time

import v3ds
import v3ds.batch


def c_interface(library):
    lib = ctypes.CDLL(library)
    lib.v3ds_load_file.argtypes = [ctypes.c_char_p, ctypes.c_void_p, ctypes.POINTER(ctypes.c_void_p)]
    lib.v3ds_load_file.restype = ctypes.c_int
    lib.v3ds_scene_free.argtypes = [ctypes.c_void_p]

    def load(path):
        scene = ctypes.c_void_p()
        result = lib.v3ds_load_file(path.encode(), None, ctypes.byref(scene))
        lib.v3ds_scene_free(scene)
        if result != 0:
            raise RuntimeError(f"v3ds_load_file: {result}")

    return load


def timed(work):
    start = time.perf_counter()
    work()
    return time.perf_counter() - start


def view_everything(scene):
    for obj in scene.objects:
        obj.positions, obj.normals, obj.texcoords, obj.indices, obj.batches
    for material in scene.materials:
        material.image


def bench_load(model, library, turns=15):
    c_load = c_interface(library)
    operations = {
        "C v3ds_load_file": lambda: c_load(model),
        "v3ds.load": lambda: v3ds.load(model),
        "v3ds.load + every array": lambda: view_everything(v3ds.load(model)),
    }
    names = list(operations)
    for name in names:  # warm: pages, caches
        operations[name]()
    samples = {name: [] for name in names}
    for turn in range(turns):
        order = names[turn % len(names):] + names[:turn % len(names)]
        for name in order:
            samples[name].append(timed(operations[name]))
    base = samples[names[0]]
    print(f"load of {os.path.basename(model)}, {turns} turns (median):")
    for name in names:
        ratios = [t / b for t, b in zip(samples[name], base)]
        print(f"  {name:28s} {statistics.median(samples[name]) * 1e3:8.1f} ms   "
              f"ratio to C {statistics.median(ratios):.3f}x")


def batch_inputs(folder, count=200):
    files = sorted(glob.glob("/usr/share/assimp/models/3DS/*.3[dD][sS]") + glob.glob("/usr/share/s3d/objs/*.3[dD][sS]"))
    drawable = [f for f in files if any(len(o.indices) for o in v3ds.load(f).objects)]
    if not drawable:
        raise SystemExit("no real files to convert (install assimp-testmodels and s3d-data)")
    # Each file with the maps of its folder: the copies keep their folders.
    for source in {os.path.dirname(f) for f in drawable}:
        shutil.copytree(source, os.path.join(folder, "maps", os.path.basename(source)), dirs_exist_ok=True,
                        ignore=shutil.ignore_patterns("*.3ds", "*.3DS"))
    paths = []
    for i in range(count):
        source = drawable[i % len(drawable)]
        target = os.path.join(folder, "maps", os.path.basename(os.path.dirname(source)),
                              f"{i:03d}_{os.path.basename(source)}")
        shutil.copyfile(source, target)
        paths.append(target)
    return paths


def warm_worker():
    import v3ds.batch  # noqa: F401  (the module loaded before the clock starts)


def convert_on(workers, paths, out):
    """One cluster at a time, its workers started and warmed before the timed
    call: the figure is the conversion, not the cluster's start."""
    from distributed import Client, LocalCluster

    with LocalCluster(n_workers=workers, threads_per_worker=1, processes=True, dashboard_address=None) as cluster:
        with Client(cluster) as client:
            client.run(warm_worker)
            report = v3ds.batch.convert(paths, out, client=client)
    if report.failed:
        raise SystemExit(str(report))
    shutil.rmtree(out)
    return len(report.converted) / report.seconds


def bench_batch(turns=3):
    with tempfile.TemporaryDirectory() as folder:
        paths = batch_inputs(folder)
        rates = {1: [], 2: []}
        for turn in range(turns):
            for workers in ((1, 2) if turn % 2 == 0 else (2, 1)):
                rates[workers].append(convert_on(workers, paths, os.path.join(folder, f"out-{workers}-{turn}")))
        ratios = [two / one for one, two in zip(rates[1], rates[2])]
        print(f"v3ds.batch.convert of {len(paths)} files, {turns} turns each (median):")
        print(f"  1 worker   {statistics.median(rates[1]):7.1f} files/s")
        print(f"  2 workers  {statistics.median(rates[2]):7.1f} files/s   ratio {statistics.median(ratios):.2f}x "
              f"(turns: {', '.join(f'{r:.2f}' for r in ratios)})")
    print(f"load average now {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    print(f"machine: {os.cpu_count()} cores, load average {os.getloadavg()[0]:.1f}")
    bench_load(sys.argv[1], sys.argv[2])
    bench_batch()
