#!/usr/bin/env bash
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer,
# warnings as errors, and runs every test through CTest under a virtual X
# display (the window and real-frame tests need one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh

# The converter's checks run the Khronos glTF validator and a headless
# Chromium with three.js under Node.js; the npm packages are pinned by
# tests/export/node/package-lock.json. Where Node.js or the packages cannot
# be had, those tests say so and are skipped.
command -v node >/dev/null && command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
bash scripts/install-deps.sh chromium
npm ci --prefix tests/export/node --no-audit --no-fund --loglevel=error ||
  echo "test.sh: npm could not install tests/export/node: the validator and browser tests will be skipped" >&2

# The Python module's tests: pytest, Dask's distributed scheduler for the
# batch converter, Open3D for Scene.to_open3d().
bash scripts/install-deps.sh python3-pytest python3-dask python3-distributed python3-open3d

# The browser page and package (emscripten, esbuild) in build/web; their
# tests carry the CTest label "web". Only a missing npm skips them.
status=0
bash scripts/web.sh || status=$?
if [ "$status" -eq 3 ]; then
  echo "test.sh: the page could not be built without npm: its tests will be skipped" >&2
elif [ "$status" -ne 0 ]; then
  exit "$status"
fi

build=build/test
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Debug -DV3DS_SANITIZE=ON -DV3DS_WERROR=ON
cmake --build "$build" -j"$(nproc)"

# Each test gets the leak suppressions for system libraries from CTest itself.
# intercept_tls_get_addr=0: with it, LeakSanitizer in this toolchain can misread the
# dynamic TLS of libraries Mesa loads and crash at exit (seen with render3ds --fit --authored).
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Mesa's software rasteriser, never a GPU driver.
export LIBGL_ALWAYS_SOFTWARE=1
cd "$build"
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure -j"$(nproc)" "$@"

# Every fuzz target for a bounded time with the sanitizers; the inputs kept in
# fuzz/regressions were replayed above as ordinary tests.
cd - >/dev/null
bash scripts/fuzz.sh "${V3DS_FUZZ_SECONDS:-60}"
