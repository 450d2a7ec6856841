"""v3ds.batch.convert of 200 files on a LocalCluster of two worker
processes against one (one thread each), in alternating turns: files per
second for each, the CPU time a file took in the client's process (client
and scheduler) and in the workers, the median of the turns' ratios, the
bound on that ratio the CPU figures set, and the load average before and
after. The files are the real files of assimp-testmodels and
s3d-data that hold something to draw, copied under 200 names beside the
maps of their folders. Run it on an otherwise idle machine: with the cores
busy, a second worker has nothing to gain.

Usage: PYTHONPATH=<build>/python python3 bench/BatchBench.py [TURNS]
(scripts/bench-batch.sh builds the module in Release and runs it.)
"""

import glob
import os
import shutil
import statistics
import sys
import tempfile
import time

import v3ds
import v3ds.batch


def load_average():
    return " ".join(f"{value:.2f}" for value in os.getloadavg())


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


def process_seconds():
    import time
    return time.process_time()


def convert_on(workers, paths, out):
    """One cluster at a time, its workers started and warmed before the timed
    call: the figure is the conversion, not the cluster's start. Returns files
    per second and the CPU time a file took in this process (client and
    scheduler) and in the workers."""
    with v3ds.batch.local_cluster(workers) as cluster:
        with v3ds.batch.local_client(cluster) as client:
            client.run(warm_worker)
            before, here = client.run(process_seconds), time.process_time()
            report = v3ds.batch.convert(paths, out, client=client)
            here, after = time.process_time() - here, client.run(process_seconds)
    if report.failed:
        raise SystemExit(str(report))
    shutil.rmtree(out)
    in_workers = sum(after[worker] - before[worker] for worker in before)
    return len(report.converted) / report.seconds, here / len(paths), in_workers / len(paths)


def bench_batch(turns=3):
    print(f"v3ds.batch.convert: {os.cpu_count()} cores, load average {load_average()} (1, 5, 15 min)")
    with tempfile.TemporaryDirectory() as folder:
        paths = batch_inputs(folder)
        rates = {1: [], 2: []}
        cpu = {1: [], 2: []}
        for turn in range(turns):
            for workers in ((1, 2) if turn % 2 == 0 else (2, 1)):
                rate, here, in_workers = convert_on(workers, paths, os.path.join(folder, f"out-{workers}-{turn}"))
                rates[workers].append(rate)
                cpu[workers].append((here, in_workers))
        ratios = [two / one for one, two in zip(rates[1], rates[2])]
        print(f"v3ds.batch.convert of {len(paths)} files, {turns} turns each (median):")
        for workers in (1, 2):
            here = statistics.median(c[0] for c in cpu[workers]) * 1000
            in_workers = statistics.median(c[1] for c in cpu[workers]) * 1000
            print(f"  {workers} worker{'s' if workers > 1 else ' '}  {statistics.median(rates[workers]):7.1f} files/s   "
                  f"CPU a file: {here:.2f} ms client and scheduler, {in_workers:.2f} ms workers")
        print(f"  ratio {statistics.median(ratios):.2f}x (turns: {', '.join(f'{r:.2f}' for r in ratios)})")
        # Two workers on two cores share them with the client and scheduler:
        # at best the cores do s + w of CPU work a file where one worker
        # alone needs w, so the ratio cannot pass 2w / (s + w). The bound
        # from the CPU figures holds steadier than wall time on a busy machine.
        here, in_workers = (statistics.median(c[i] for c in cpu[2]) for i in (0, 1))
        print(f"  bound from the 2-worker CPU a file on {os.cpu_count()} cores, 2w/(s+w): "
              f"{2 * in_workers / (here + in_workers):.2f}x")
    print(f"load average after: {load_average()}")


if __name__ == "__main__":
    if len(sys.argv) > 2 or (len(sys.argv) == 2 and not sys.argv[1].isdigit()):
        raise SystemExit(__doc__)
    bench_batch(int(sys.argv[1]) if len(sys.argv) == 2 else 3)
