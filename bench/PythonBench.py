"""The Python module's benchmark, in one run:

1. v3ds.load of the 30-object file (30 x 65535 vertices and faces) against
   the C interface's own v3ds_load_file + v3ds_scene_free, called through
   ctypes on the same libv3ds (a call costs microseconds against a load of
   tens of milliseconds); the two take turns, the ratio is the median of the
   turns' ratios, by wall clock and by the process's CPU time. Also with
   every array of the scene viewed once.
2. v3ds.batch.convert of 200 files on two Dask workers against one
   (BatchBench.py, which also runs alone).

Usage: PYTHONPATH=<build>/python python3 bench/PythonBench.py MODEL30 LIBV3DS
"""

import ctypes
import os
import statistics
import sys
import time

import v3ds

from BatchBench import bench_batch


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
    """Wall and CPU seconds of work (CPU: the whole process, every thread)."""
    start, cpu = time.perf_counter(), time.process_time()
    work()
    return time.perf_counter() - start, time.process_time() - cpu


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
    print(f"load of {os.path.basename(model)}, {turns} alternated turns (medians):")
    for name in names:
        wall = statistics.median(w for w, _ in samples[name])
        cpu = statistics.median(c for _, c in samples[name])
        wall_ratio = statistics.median(w / b for (w, _), (b, _) in zip(samples[name], base))
        cpu_ratio = statistics.median(c / b for (_, c), (_, b) in zip(samples[name], base))
        print(f"  {name:28s} {wall * 1e3:8.1f} ms (CPU {cpu * 1e3:7.1f} ms)   "
              f"ratio to C {wall_ratio:.3f}x wall, {cpu_ratio:.3f}x CPU")
    print(f"  load average after: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")


if __name__ == "__main__":
    if len(sys.argv) != 3:
        raise SystemExit(__doc__)
    print(f"machine: {os.cpu_count()} cores, load average {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    bench_load(sys.argv[1], sys.argv[2])
    bench_batch(5)
