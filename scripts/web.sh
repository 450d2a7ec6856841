#!/usr/bin/env bash
# Builds the browser page into build/web/site (index.html at its top): the
# converter compiled to WebAssembly with Debian's emscripten (in
# build/web/wasm), the JavaScript package (build/web/package) and the page
# with three.js bundled in by esbuild. Installs what it needs from Debian and
# npm (pinned by web/package-lock.json); exit status 3 when npm cannot.
# Serve it with
#   cd build/web/site && python3 -m http.server
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
command -v node >/dev/null && command -v npm >/dev/null || bash scripts/install-deps.sh nodejs npm
bash scripts/install-deps.sh emscripten libstb-dev
# npm ci starts from nothing each time: only when the lock file changed.
if [ ! web/node_modules/.package-lock.json -nt web/package-lock.json ]; then
  npm ci --prefix web --no-audit --no-fund --loglevel=error || {
    echo "web.sh: npm could not install web/package-lock.json" >&2
    exit 3
  }
fi

# Debian's emscripten runs its tools with the node on PATH; when that node is
# not Debian's it still needs Debian's node modules (acorn).
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
emcmake cmake -S web/wasm -B build/web/wasm -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
cmake --build build/web/wasm -j"$(nproc)"
node web/build.mjs build/web/wasm/v3dsweb.js build/web
