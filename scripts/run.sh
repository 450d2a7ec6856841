#!/usr/bin/env bash
# The README's first command. Installs what is missing, builds the viewer
# (optimised, in build/run, with the sample model that the build generates)
# and starts it in the sample folder, which holds corvane.3ds and its texture
# maps.
#
# With a display the viewer runs until its window is closed. Without one
# ($DISPLAY empty) it runs under a virtual X server (Xvfb): after a couple of
# seconds a PNG screenshot of its window is saved, the viewer is closed
# (SIGTERM, which it handles like a click on the window's close button) and
# the picture's path is printed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/run
sample=$build/sample
viewer=$build/app/viewer3ds
screenshot=$build/screenshot.png
caption="3DS Model Class. By Veltrani."

# Runs on the virtual display: start, wait for the window, take the picture,
# close the viewer.
take_screenshot() {
  cd "$sample"
  "$viewer" &
  local pid=$! window=""
  for _ in $(seq 300); do
    window=$(xwininfo -name "$caption" 2>/dev/null | awk '/Window id:/ {print $4}') || true
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "The viewer ended before its window appeared." >&2
      wait "$pid" || true
      return 1
    fi
    sleep 0.1
  done
  if [ -z "$window" ]; then
    echo "The viewer's window did not appear." >&2
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" || true
    return 1
  fi
  sleep 2
  import -window "$window" "$screenshot"
  kill -TERM "$pid"
  local status=0
  wait "$pid" || status=$?
  if [ "$status" -ne 0 ]; then
    echo "The viewer exited with status $status." >&2
    return 1
  fi
}

if [ "${1:-}" = "--screenshot" ]; then
  take_screenshot
  exit
fi

bash scripts/install-deps.sh imagemagick x11-utils

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DV3DS_TESTS=OFF
cmake --build "$build" -j"$(nproc)" --target viewer3ds sample

if [ -n "${DISPLAY:-}" ]; then
  echo "Starting the viewer in $sample; close its window to end."
  cd "$sample"
  exec "$viewer"
fi

echo "No display: running the viewer under Xvfb."
rm -f "$screenshot"
# Mesa's software rasteriser draws on the virtual display.
LIBGL_ALWAYS_SOFTWARE=1 xvfb-run -a -s "-screen 0 1280x1024x24" bash "$root/scripts/run.sh" --screenshot
echo "Screenshot of the viewer's window: $screenshot"
