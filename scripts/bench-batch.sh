#!/usr/bin/env bash
# The Python batch converter's throughput on its own: v3ds.batch.convert of
# 200 real files on a local Dask cluster of two worker processes against one,
# files per second for each and their ratio, with the load average before and
# after. Meant for a machine that is otherwise idle (scripts/bench.sh runs it
# too, after everything else). Extra arguments: the number of turns (3).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh python3-dask python3-distributed

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DV3DS_BENCH=ON -DV3DS_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target v3ds_python
PYTHONPATH="$build/python" /usr/bin/python3 bench/BatchBench.py "$@"
