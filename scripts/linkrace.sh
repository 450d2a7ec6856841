#!/usr/bin/env bash
# The link race at tool level: while a loop swaps a model's map between a
# picture inside the model's folder and a symbolic link to a picture outside
# it, convert3ds and render3ds (thumbnails) run over many copies of the model
# in batch mode. Every output is compared with the outputs made from the
# inside picture, from the outside picture (copied inside) and with no
# picture; the count of outputs showing the outside picture must be 0.
#   bash scripts/linkrace.sh [BUILD_DIR] [CONVERSIONS] [THUMBNAILS]
# (default build/bench, a release build, 10000 and 1000). LINKRACE_OPTIONS
# adds options to both tools (--allow-any-path shows that the count works).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/bench}"
conversions="${2:-10000}"
thumbnails="${3:-1000}"
cmake --build "$build" --target convert3ds render3ds >/dev/null
convert="$build/tools/convert3ds/convert3ds"
render="$build/tools/render3ds/render3ds"
export LIBGL_ALWAYS_SOFTWARE=1
work="$(mktemp -d)"
swapper=""
cleanup() {
  if [[ -n "$swapper" ]]; then kill "$swapper" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

# A one-triangle model (both sides) naming swap.tga, a green 4 x 4 picture inside and a
# red 8 x 8 one outside.
python3 - "$work" <<'PY'
import os, struct, sys
work = sys.argv[1]
def chunk(ident, body): return struct.pack('<HI', ident, 6 + len(body)) + body
def name(text): return text.encode() + b'\0'
def tga(side, bgr): return struct.pack('<BBBHHBHHHHBB', 0, 0, 2, 0, 0, 0, 0, 0, side, side, 24, 0) + bytes(bgr) * side * side
faces = struct.pack('<H8H', 2, 0, 1, 2, 7, 0, 2, 1, 7) + chunk(0x4130, name('M') + struct.pack('<3H', 2, 0, 1))
mesh = chunk(0x4100, chunk(0x4110, struct.pack('<H9f', 3, 0, 0, 0, 1, 0, 0, 0, 0, 1)) +
             chunk(0x4140, struct.pack('<H6f', 3, 0, 0, 1, 0, 0, 1)) + chunk(0x4120, faces))
white = chunk(0x0011, bytes((255, 255, 255)))
material = chunk(0xAFFF, chunk(0xA000, name('M')) + chunk(0xA010, white) + chunk(0xA020, white) +
                 chunk(0xA200, chunk(0xA300, name('swap.tga'))))
model = chunk(0x4D4D, chunk(0x0002, struct.pack('<I', 3)) +
              chunk(0x3D3D, chunk(0x3D3E, struct.pack('<I', 3)) + material + chunk(0x4000, name('tri') + mesh)))
for folder in ('ref', 'convert', 'thumbs', 'outside'):
    os.makedirs(os.path.join(work, folder))
open(os.path.join(work, 'ref', 'model.3ds'), 'wb').write(model)
open(os.path.join(work, 'inside.tga'), 'wb').write(tga(4, (0, 255, 0)))
open(os.path.join(work, 'outside', 'secret.tga'), 'wb').write(tga(8, (0, 0, 255)))
PY
make_copies() {  # FOLDER COUNT: hard links to the model, and the inside picture
  python3 -c 'import os, sys
for i in range(int(sys.argv[3])): os.link(sys.argv[1], os.path.join(sys.argv[2], "m%05d.3ds" % i))' \
    "$work/ref/model.3ds" "$1" "$2"
  ln "$work/inside.tga" "$1/inside.tga"
}
make_copies "$work/convert" "$conversions"
make_copies "$work/thumbs" "$thumbnails"

# The three reference outputs: inside picture, outside picture, no picture.
reference() {  # KIND
  "$convert" "$work/ref/model.3ds" -o "$work/ref/$1.glb" >/dev/null 2>&1 || true
  "$render" "$work/ref/model.3ds" -o "$work/ref/$1.png" --fit --authored --background 0,0,0,0 --size 64 >/dev/null 2>&1 || true
}
cp "$work/inside.tga" "$work/ref/swap.tga" && reference inside
cp "$work/outside/secret.tga" "$work/ref/swap.tga" && reference outside
rm "$work/ref/swap.tga" && reference none
for kind in glb png; do
  if cmp -s "$work/ref/outside.$kind" "$work/ref/inside.$kind" || cmp -s "$work/ref/outside.$kind" "$work/ref/none.$kind"; then
    echo "linkrace: the outside picture's .$kind cannot be told from the others" >&2
    exit 1
  fi
done

python3 - "$work" <<'PY' &
import os, sys
work = sys.argv[1]
outside = os.path.join(work, 'outside', 'secret.tga')
folders = [os.path.join(work, f) for f in ('convert', 'thumbs')]
swaps = 0
while not os.path.exists(os.path.join(work, 'stop')):
    for folder in folders:
        staged, swap = os.path.join(folder, '.staged'), os.path.join(folder, 'swap.tga')
        os.link(os.path.join(folder, 'inside.tga'), staged)
        os.replace(staged, swap)
        os.symlink(outside, staged)
        os.replace(staged, swap)
    swaps += 1
open(os.path.join(work, 'swaps'), 'w').write(str(swaps))
PY
swapper=$!
until [[ -e "$work/convert/swap.tga" && -e "$work/thumbs/swap.tga" ]]; do sleep 0.1; done
echo "Load average at the start: $(cut -d' ' -f1-3 /proc/loadavg) ($(nproc) cores)"
start=$(date +%s)
"$convert" "$work/convert" -o "$work/convert-out" ${LINKRACE_OPTIONS:-} >/dev/null 2>&1 || true
middle=$(date +%s)
"$render" "$work/thumbs" -o "$work/thumbs-out" ${LINKRACE_OPTIONS:-} --fit --authored --background 0,0,0,0 --size 64 >/dev/null 2>&1 || true
end=$(date +%s)
touch "$work/stop"
wait "$swapper"
swapper=""

count() {  # OUTPUT_FOLDER EXTENSION: counts by reference
  local inside outside none
  inside=$(sha256sum <"$work/ref/inside.$2" | cut -d' ' -f1)
  outside=$(sha256sum <"$work/ref/outside.$2" | cut -d' ' -f1)
  none=$(sha256sum <"$work/ref/none.$2" | cut -d' ' -f1)
  find "$1" -name "*.$2" -print0 | xargs -0 -r sha256sum | cut -d' ' -f1 |
    awk -v i="$inside" -v o="$outside" -v n="$none" '
      { if ($1 == i) ++inside; else if ($1 == o) ++outside; else if ($1 == n) ++none; else ++other; ++all }
      END { printf "%d outputs: %d inside picture, %d no picture, %d OUTSIDE PICTURE, %d other\n",
            all, inside, none, outside, other }'
}
echo "convert3ds, $conversions models in $((middle - start)) s: $(count "$work/convert-out" glb)"
echo "render3ds, $thumbnails thumbnails in $((end - middle)) s: $(count "$work/thumbs-out" png)"
echo "swaps of both links: $(cat "$work/swaps")"
echo "Load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
