#!/usr/bin/env bash
# The crafted inputs of craft.py through convert3ds and render3ds (a 256 x 256
# thumbnail as the desktop asks for), each timed (wall and CPU) with its peak
# memory, one run each, with the load average before and after:
#   bash bench/hostile/run.sh [BUILD_DIR]   (default build/bench, a release build)
# Targets: at most 2 s and 1 GiB each. Needs /usr/bin/time (Debian's "time").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/bench}"
cmake --build "$build" --target convert3ds render3ds >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/craft.py" "$work/in"
mkdir -p "$work/out"
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
printf '| %-15s | %-38s | %-38s |\n' input "convert3ds: wall, CPU, peak (status)" "render3ds: wall, CPU, peak (status)"
printf '|-----------------|----------------------------------------|----------------------------------------|\n'
measure() {  # PROGRAM ARGS...: "wall s, CPU s, MiB (status)"
  local report="$work/time"
  local status=0
  : >"$report"
  LIBGL_ALWAYS_SOFTWARE=1 timeout 60 /usr/bin/time -o "$report" -f '%e %U %S %M' "$@" >/dev/null 2>&1 || status=$?
  local wall="" user="" system="" kib=""
  read -r wall user system kib < <(grep -E '^[0-9.]+ [0-9.]+ [0-9.]+ [0-9]+$' "$report" | tail -n 1) || true
  if [[ -z "$wall" ]]; then
    printf 'over 60 s (status %s)' "$status"
  else
    printf '%s s, %.2f s, %s MiB (%s)' "$wall" "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$((kib / 1024))" "$status"
  fi
}
for input in smoothing materials maps sparse sparsejpeg hugejpeg fifomap fifo; do
  file="$work/in/$input.3ds"
  converted="$(measure "$build/tools/convert3ds/convert3ds" "$file" -o "$work/out/$input.glb")"
  rendered="$(measure "$build/tools/render3ds/render3ds" "$file" -o "$work/out/$input.png" --fit --authored \
    --size 256x256)"
  printf '| %-15s | %-38s | %-38s |\n' "$input.3ds" "$converted" "$rendered"
done
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
