"""Whole archives of .3ds files converted to glTF on a Dask cluster.

    from distributed import Client
    import v3ds.batch
    report = v3ds.batch.convert(["archive/"], "converted/", client=Client("tcp://scheduler:8786"))
    print(report)

One task per file. Each result is written under a temporary name beside its
final name and renamed when complete, so a reader of the output folder never
sees half a file. A file that cannot be converted is reported with its
messages and does not stop the others; a task whose worker died is given to
another worker by Dask's scheduler.
"""

from dataclasses import dataclass, field
import os
import time

import v3ds

__all__ = ["convert", "local_cluster", "local_client", "Report"]


@dataclass
class Report:
    """What a convert() did: `converted` holds (source, output) pairs,
    `failed` (source, [message texts]) pairs, `seconds` the wall time."""

    converted: list = field(default_factory=list)
    failed: list = field(default_factory=list)
    seconds: float = 0.0

    @property
    def files_per_second(self):
        done = len(self.converted) + len(self.failed)
        return done / self.seconds if self.seconds > 0 else 0.0

    def __str__(self):
        lines = [f"{len(self.converted)} converted, {len(self.failed)} failed in {self.seconds:.1f} s"]
        lines += [f"{source}: FAILED: {'; '.join(messages)}" for source, messages in self.failed]
        return "\n".join(lines)


def local_cluster(workers=None):
    """A distributed.LocalCluster for convert(): `workers` worker processes
    (one a core when None) of one thread each, no dashboard, and a scheduler
    that hands every task to the workers as soon as it is submitted. Dask's
    scheduler otherwise keeps tasks back and gives each worker a new one only
    as one ends (worker-saturation 1.1): with files converted in a few
    milliseconds, each worker then waits a round trip to the scheduler for
    every file. A scheduler of your own gets the same with
    `distributed.scheduler.worker-saturation: inf` in its configuration.

    The workers keep the memory they free for the next file: Dask's nannies
    set MALLOC_TRIM_THRESHOLD_ alone, which leaves glibc mapping every array
    of a model past 128 KiB afresh, zeroed page by page and unmapped again;
    and glibc's own tuning still hands the heap back after each file, so the
    next one takes its pages anew. Each new page is a fault, dear on a
    virtual machine. The workers here start with
    MALLOC_MMAP_THRESHOLD_=32 MiB and MALLOC_TRIM_THRESHOLD_=128 MiB: arrays
    come from the heap, and up to 128 MiB of it stays with the worker
    between files. A worker of your own gets the same from those two
    variables in `distributed.nanny.pre-spawn-environ`."""
    import dask
    from distributed import LocalCluster

    environ = {**dask.config.get("distributed.nanny.pre-spawn-environ", {}), **_WORKER_MALLOC}
    # The scheduler and the nannies read these when they start; the nannies
    # hand them on to their workers, restarted ones included.
    with dask.config.set({"distributed.scheduler.worker-saturation": float("inf"),
                          "distributed.nanny.pre-spawn-environ": environ, **_QUIET}):
        return LocalCluster(n_workers=workers or os.cpu_count() or 1, threads_per_worker=1, processes=True,
                            dashboard_address=None)


def local_client(cluster):
    """A distributed.Client of `cluster`, a local_cluster() (or any
    LocalCluster) whose scheduler runs in this process, connected to that
    scheduler in memory rather than through a TCP socket to itself: every
    message between the two (the tasks, each "result ready", each fetch and
    release of a result) is otherwise packed, sent, woken for and unpacked
    again within this one process. The workers still use TCP. For a
    cluster whose scheduler runs elsewhere it is distributed.Client(cluster)."""
    from distributed import Client

    scheduler = getattr(cluster, "scheduler", None)
    if scheduler is None or not hasattr(scheduler, "listen"):
        return Client(cluster)
    cluster.sync(scheduler.listen, "inproc://")
    return Client(scheduler.listeners[-1].contact_address, loop=cluster.loop)


# glibc's malloc in each worker: blocks up to 32 MiB from the heap (every
# array of a .3ds object is smaller), and freed memory handed back to the
# system only past 128 MiB. A small file's conversion then touches no new
# page (about 30 faults a file otherwise, a third of its CPU time on a
# virtual machine).
_WORKER_MALLOC = {
    "MALLOC_MMAP_THRESHOLD_": str(32 << 20),
    "MALLOC_TRIM_THRESHOLD_": str(128 << 20),
}


# Housekeeping that a local cluster runs on a timer whether tasks run or not:
# the event loops' health checks (every 20 ms in each scheduler, nanny and
# worker), the system monitors feeding a dashboard this cluster does not have
# (every 0.5 s), the nannies' and workers' memory checks (every 0.1 s), and
# each worker's statistical profiler (a stack sample every 10 ms). Together
# they took 40-65 ms of CPU a second in the client's process and 65-90 ms in
# two idle workers, against 14-17 and 11-14 ms with these settings. Memory
# is still checked every second: results here are a few bytes each.
_QUIET = {
    "distributed.admin.tick.interval": "1s",
    "distributed.admin.system-monitor.interval": "5s",
    "distributed.worker.memory.monitor-interval": "1s",
    "distributed.worker.profile.enabled": False,
}


def _is_model(name):
    return name.lower().endswith(".3ds")


def _sources(paths):
    """Files as given; folders searched (with their sub-folders) for .3ds in
    any letter case, in a stable order."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        paths = [paths]
    for path in paths:
        path = os.fspath(path)
        if not os.path.isdir(path):
            yield path
            continue
        for folder, folders, files in os.walk(path):
            folders.sort()
            for name in sorted(files):
                if _is_model(name):
                    yield os.path.join(folder, name)


def _targets(sources, out_dir, fmt):
    """One output name a source, made unique with -2, -3... where two
    sources share a name (letter case aside)."""
    taken = set()
    for source in sources:
        stem = os.path.splitext(os.path.basename(source))[0] or "model"
        name, n = stem, 1
        while name.lower() in taken:
            n += 1
            name = f"{stem}-{n}"
        taken.add(name.lower())
        yield os.path.join(out_dir, f"{name}.{fmt}")


def _convert_one(source, target, maps, confine):
    """Runs on a worker: (True, target) or (False, [message texts])."""
    try:
        scene = v3ds.load(source, maps=maps, confine=confine)
        if not any(len(obj.indices) for obj in scene.objects):
            return False, [text for _kind, _caption, text in scene.messages] + ["the file holds nothing to draw"]
        scene.save(target)
        return True, target
    except v3ds.LoadError as error:
        return False, [message.text for message in error.messages] or [str(error)]
    except Exception as error:  # a write that failed: this file only
        return False, [f"{type(error).__name__}: {error}"]


# Results are fetched at most this often: each fetch is a request to the
# scheduler and from there to the workers, and with files converted in a few
# milliseconds a fetch for every task that ends costs the client's process,
# which also runs a local cluster's scheduler, more than the tasks save.
# The results wait on the workers meanwhile; the workers do not.
_GATHER_SECONDS = 0.05

# A result lost with its worker before it was fetched (Dask reports the task
# finished, then cannot hand its result over) has its file converted again,
# at most this many times.
_RESUBMITS = 3


def _gathered(client, futures):
    """Key -> result of the futures that give one: in one request, or one
    by one when the request fails (a result lost with its worker)."""
    try:
        return dict(zip((future.key for future in futures), client.gather(futures)))
    except Exception:
        outcomes = {}
        for future in futures:
            try:
                outcomes[future.key] = future.result()
            except Exception:
                pass
        return outcomes


def _remove_leftovers(out_dir, outputs):
    """Removes the temporary files of this run's outputs (and of a .gltf's
    .bin) that were written in the end: a worker killed while writing leaves
    its hidden temporary behind, and the file was converted again since."""
    written = set()
    for output in outputs:
        name = os.path.basename(output)
        written.add(name)
        if name.endswith(".gltf"):
            written.add(name[:-5] + ".bin")
    try:
        names = os.listdir(out_dir)
    except OSError:
        return
    for name in names:
        # Scene.save's temporaries: ".NAME.RANDOM.tmp" beside NAME.
        final = name[1:-4].rpartition(".")[0] if name.startswith(".") and name.endswith(".tmp") else None
        if final in written:
            try:
                os.unlink(os.path.join(out_dir, name))
            except OSError:
                pass


def _failure_text(future):
    try:
        error = future.exception()
    except Exception as lost:  # cancelled, or its result gone with its worker
        error = lost
    return f"{type(error).__name__}: {error}"


def convert(paths, out_dir, client=None, fmt="glb", *, maps=(), confine=True, progress=None):
    """Converts every .3ds file of `paths` (files, or folders searched with
    their sub-folders) to `out_dir`/NAME.glb (fmt="glb") or NAME.gltf with
    its .bin and pictures (fmt="gltf"), one Dask task a file, on `client`
    (a distributed.Client; local_cluster() when None). `maps` and
    `confine` are those of v3ds.load. `progress`, when given, is called in
    this process as progress(source, ok, output or messages) as each file
    ends. Returns a Report."""
    if fmt not in ("glb", "gltf"):
        raise ValueError(f"fmt must be 'glb' or 'gltf', not {fmt!r}")
    from distributed import as_completed

    start = time.monotonic()
    sources = list(_sources(paths))
    os.makedirs(out_dir, exist_ok=True)
    targets = list(_targets(sources, os.fspath(out_dir), fmt))
    maps = [os.fspath(folder) for folder in ([maps] if isinstance(maps, (str, os.PathLike)) else maps)]
    own = client is None
    if own:
        cluster = local_cluster()
        client = local_client(cluster)
    try:
        # One message for all the tasks, and results gathered as they end:
        # with files this small, the round trips per task would cost more
        # than the conversions.
        futures = client.map(_convert_one, sources, targets, [maps] * len(sources), [confine] * len(sources),
                             pure=False) if sources else []
        task_of = {future.key: task for future, task in zip(futures, zip(sources, targets))}
        runs = {}  # source -> times its task was handed out again
        report = Report()
        # One request for the results of all the tasks that ended in the
        # last _GATHER_SECONDS, and for the last ones as soon as they end.
        finished, last = [], time.monotonic()
        completed = as_completed(futures, raise_errors=False)
        for batch in completed.batches():
            finished += batch
            if completed.count() and time.monotonic() - last < _GATHER_SECONDS:
                continue
            outcomes = _gathered(client, [future for future in finished if future.status == "finished"])
            for future in finished:
                source, target = task_of.pop(future.key)
                if future.key in outcomes:
                    ok, detail = outcomes[future.key]
                elif future.status != "error" and runs.get(source, 0) < _RESUBMITS:
                    # Finished, but its result went with a worker that died
                    # before it was fetched: the file is converted again.
                    runs[source] = runs.get(source, 0) + 1
                    future.release()
                    again = client.submit(_convert_one, source, target, maps, confine, pure=False)
                    task_of[again.key] = (source, target)
                    completed.add(again)
                    continue
                else:  # the task itself failed (a worker lost too often)
                    ok, detail = False, [_failure_text(future)]
                (report.converted.append((source, detail)) if ok else report.failed.append((source, detail)))
                if progress is not None:
                    progress(source, ok, detail)
                future.release()
            finished, last = [], time.monotonic()
        _remove_leftovers(os.fspath(out_dir), (output for _source, output in report.converted))
    finally:
        if own:
            client.close()
            cluster.close()
    report.converted.sort()
    report.failed.sort()
    report.seconds = time.monotonic() - start
    return report
