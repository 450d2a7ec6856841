#!/usr/bin/env bash
# Builds the benchmark (Release, no sanitizers) and runs it: LoadFromFile,
# CalculateNormals, the texture readers and T3DModel::Draw against their floors
# in the same binary and loading against lib3ds and Assimp, then a summary
# table of the ratios and of peak memory. Inputs are generated into the build
# tree. Extra arguments go to the benchmark (Google Benchmark's --benchmark_*
# flags, --inputs=FOLDER, --prefault_mb=N). Every comparison runs its sides
# in alternating turns, at least five, and prints the median ratio by wall
# clock and by CPU time with the load average before and after: on a shared
# machine the CPU-time ratios are the steadier ones.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh lib3ds-dev libassimp-dev libbenchmark-dev

build=build/bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DV3DS_BENCH=ON -DV3DS_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target v3ds_bench bench_loadonce

# Mesa's software rasteriser, never a GPU driver; no display is needed.
export LIBGL_ALWAYS_SOFTWARE=1
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
"$build/bench/v3ds_bench" "$@"

# The explorer's rows: orbiting frames per second and thumbnails per second.
cmake --build "$build" -j"$(nproc)" --target bench_explorer render3ds sample
"$build/bench/bench_explorer" "$build/bench/inputs" "$build/sample" "$build/tools/render3ds/render3ds"

# The glTF converter: in memory against LoadFromFile+normals, and convert3ds
# against Assimp's exporter (assimp-utils) on the 30-object file.
bash scripts/install-deps.sh assimp-utils
cmake --build "$build" -j"$(nproc)" --target bench_convert convert3ds
"$build/bench/bench_convert" "$build/bench/inputs" "$build/tools/convert3ds/convert3ds"

# Fresh processes on the sample, where start-up is most of the time: the
# shared libraries each program loads, then convert3ds against Assimp's
# exporter and the programs' start alone, in alternated turns (medians of
# wall and CPU time, the load average beside them).
cmake --build "$build" -j"$(nproc)" --target render3ds sample
for program in convert3ds render3ds; do
  echo "$program loads $(ldd "$build/tools/$program/$program" | wc -l) shared libraries (ldd)"
done
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
sample="$build/sample/corvane.3ds"
# V3DS_RENDER3DS_BEFORE=PATH adds a row against another build's render3ds
# (an earlier commit built in Release outside the tree), same arguments.
before=()
if [ -n "${V3DS_RENDER3DS_BEFORE:-}" ]; then
  before=("render3ds --fit sample vs the other build" "$build/tools/render3ds/render3ds $sample --fit -o $out/a.png"
          "$V3DS_RENDER3DS_BEFORE $sample --fit -o $out/b.png")
fi
python3 bench/startup.py --turns 15 \
  "convert3ds sample.3ds vs assimp export" "$build/tools/convert3ds/convert3ds $sample -o $out/a.glb" \
  "assimp export $sample $out/b.glb" \
  "convert3ds --help vs assimp version" "$build/tools/convert3ds/convert3ds --help" "assimp version" \
  "render3ds --fit sample vs render3ds --help" "$build/tools/render3ds/render3ds $sample --fit -o $out/a.png" \
  "$build/tools/render3ds/render3ds --help" "${before[@]}"

# The headless library: v3ds::LoadFile against LoadFromFile + the scene
# build, and two loads on two threads against one after the other.
cmake --build "$build" -j"$(nproc)" --target bench_headless
"$build/bench/bench_headless" "$build/bench/inputs"

# The Python module: v3ds.load against the C interface's load on the 30-object
# file, and v3ds.batch.convert of 200 files on two Dask workers against one.
bash scripts/install-deps.sh python3-dask python3-distributed
cmake --build "$build" -j"$(nproc)" --target v3ds_python bench_inputs
model30=$("$build/bench/bench_inputs" "$build/bench/inputs")
PYTHONPATH="$build/python" /usr/bin/python3 bench/PythonBench.py "$model30" "$build/v3ds/libv3ds.so"

# Crafted hostile inputs (bench/hostile/craft.py) through convert3ds and
# render3ds: time, CPU and peak memory of each.
bash scripts/install-deps.sh time
bash bench/hostile/run.sh "$build"

echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
