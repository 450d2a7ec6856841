#!/usr/bin/env bash
# The real-file sweep: draws every .3ds file under the given folders (by
# default the folders where packages put their data: /usr/share,
# /usr/local/share, /opt) with
# `render3ds --fit --authored` on a transparent background, and tells how much
# of each picture the model covers (its pixels whose alpha is not 0).
#
#   bash scripts/sweep.sh [--render PATH] [--out DIR] [--size N] [FOLDER...]
#
# Prints one line per file (share in percent, how much of the picture's width
# or height the model spans, then the file), the files under
# 5 %, the files render3ds refused (nothing to draw, not a 3DS file) with its
# reason, and the median share of the pictures written. The pictures stay in
# DIR (default build/sweep) to be looked at. Exit status 1 when a file that
# was drawn covers under 5 % of its picture.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
render=$root/build/run/tools/render3ds/render3ds
out=$root/build/sweep
size=256
folders=()
while [ $# -gt 0 ]; do
  case $1 in
    --render) render=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --size) size=$2; shift 2 ;;
    *) folders+=("$1"); shift ;;
  esac
done
if [ ! -x "$render" ]; then
  echo "sweep.sh: no render3ds at $render (build it: cmake --build build/run --target render3ds)" >&2
  exit 2
fi
if [ ${#folders[@]} -eq 0 ]; then
  for folder in /usr/share /usr/local/share /opt; do
    [ -d "$folder" ] && folders+=("$folder")
  done
fi

rm -rf "$out"
mkdir -p "$out"
list=$out/files.txt
find "${folders[@]}" -xdev \( -path /proc -o -path /sys -o -path "$root/build" -o -path '*/build/test' \
  -o -path '*/build/run' \) -prune -o -type f -iname '*.3ds' -print 2>/dev/null | sort >"$list"

# One picture per file, named by its place in the list; two at a time.
export render out size
awk '{ printf "%d\t%s\n", NR, $0 }' "$list" | xargs -d '\n' -P 2 -n 1 bash -c '
  number=${1%%$'"'"'\t'"'"'*}; file=${1#*$'"'"'\t'"'"'}
  env -u DISPLAY LIBGL_ALWAYS_SOFTWARE=1 "$render" "$file" -o "$out/$number.png" --fit --authored \
    --background 0,0,0,0 --size "$size" >/dev/null 2>"$out/$number.err" || true
' _

python3 - "$list" "$out" <<'PYTHON'
import statistics, struct, sys, zlib

def coverage(path):
    """Of an 8-bit RGBA PNG: the share of its pixels whose alpha is not 0,
    and how much of the picture's width or height (the larger) they span."""
    data = open(path, 'rb').read()
    width, height, depth, colour = struct.unpack('>IIBB', data[16:26])
    if depth != 8 or colour != 6:
        raise ValueError('not 8-bit RGBA')
    at, idat = 8, b''
    while at < len(data):
        length, kind = struct.unpack('>I4s', data[at:at + 8])
        if kind == b'IDAT':
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw, stride, row, covered = zlib.decompress(idat), width * 4, bytearray(width * 4), 0
    columns, rows = set(), []
    for y in range(height):
        kind, line = raw[y * (stride + 1)], raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)]
        prior, row = row, bytearray(line)
        for i in range(stride):
            a = row[i - 4] if i >= 4 else 0
            b = prior[i]
            c = prior[i - 4] if i >= 4 else 0
            if kind == 1: row[i] = (row[i] + a) & 255
            elif kind == 2: row[i] = (row[i] + b) & 255
            elif kind == 3: row[i] = (row[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                row[i] = (row[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        seen = [i // 4 for i in range(3, stride, 4) if row[i] != 0]
        covered += len(seen)
        if seen:
            columns.update((seen[0], seen[-1]))
            rows.append(y)
    span = max((max(columns) - min(columns) + 1) / width, (rows[-1] - rows[0] + 1) / height) if rows else 0
    return covered / (width * height), span

files = open(sys.argv[1]).read().splitlines()
out = sys.argv[2]
shares, spans, low, refused = [], [], [], []
for number, file in enumerate(files, 1):
    try:
        share, span = coverage(f'{out}/{number}.png')
    except FileNotFoundError:
        reason = open(f'{out}/{number}.err').read().strip().splitlines()
        refused.append((file, reason[-1] if reason else 'no picture'))
        continue
    shares.append(share)
    spans.append(span)
    print(f'{100 * share:6.1f} %  spans {100 * span:5.1f} %  {file}  ({number}.png)')
    if share < 0.05:
        low.append((share, file))
print()
print(f'{len(files)} files: {len(shares)} drawn, {len(refused)} refused')
for file, reason in refused:
    print(f'  refused: {file}: {reason}')
for share, file in low:
    print(f'  under 5 %: {100 * share:.1f} %  {file}')
if shares:
    print(f'median share of the picture covered: {100 * statistics.median(shares):.1f} %'
          f' (lowest {100 * min(shares):.1f} %)')
    print(f'the model spans {100 * min(spans):.1f} to {100 * max(spans):.1f} % of the picture\'s wider side'
          f' (median {100 * statistics.median(spans):.1f} %)')
sys.exit(1 if low else 0)
PYTHON
