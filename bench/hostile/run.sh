#!/usr/bin/env bash
# The crafted inputs of craft.py through convert3ds and render3ds (a 256 x 256
# thumbnail as the desktop asks for), each timed with its peak memory, one
# run each: bash bench/hostile/run.sh [BUILD_DIR] (default build/bench, a
# release build). Needs /usr/bin/time (Debian's "time").
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-build/bench}"
cmake --build "$build" --target convert3ds render3ds >/dev/null
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 "$here/craft.py" "$work/in"
mkdir -p "$work/out"
printf '| %-15s | %-26s | %-26s |\n' input "convert3ds: s, peak MiB" "render3ds: s, peak MiB"
printf '|-----------------|----------------------------|----------------------------|\n'
measure() {  # PROGRAM ARGS...: "seconds, MiB (status)"
  local report="$work/time"
  local status=0
  : >"$report"
  LIBGL_ALWAYS_SOFTWARE=1 timeout 300 /usr/bin/time -o "$report" -f '%e %M' "$@" >/dev/null 2>&1 || status=$?
  local seconds="" kib=""
  read -r seconds kib < <(grep -E '^[0-9.]+ [0-9]+$' "$report" | tail -n 1) || true
  if [[ -z "$seconds" ]]; then
    printf 'over 300 s (status %s)' "$status"
  else
    printf '%s s, %s MiB (status %s)' "$seconds" "$((kib / 1024))" "$status"
  fi
}
for input in smoothing materials maps sparse; do
  file="$work/in/$input.3ds"
  converted="$(measure "$build/tools/convert3ds/convert3ds" "$file" -o "$work/out/$input.glb")"
  rendered="$(measure "$build/tools/render3ds/render3ds" "$file" -o "$work/out/$input.png" --fit --authored \
    --size 256x256)"
  printf '| %-15s | %-26s | %-26s |\n' "$input.3ds" "$converted" "$rendered"
done
