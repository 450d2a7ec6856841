#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer on) and runs each for a bounded time.
# Usage: scripts/fuzz.sh [seconds per target, default 60] [target...]
# A crash, hang or leak leaves its input in build/fuzz/artifacts/<target>/ and
# makes the script fail; keep such inputs in fuzz/regressions/<target>/, the
# minimised corpus the run starts from (fuzz/regressions/README.md).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh clang libclang-rt-dev

seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(load_model bmp jpeg tga scene_pose)

build=build/fuzz
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DV3DS_FUZZ=ON -DV3DS_TESTS=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target makeseeds sample $(printf 'fuzz_%s ' "${targets[@]}")

# Seeds: the sample model and its textures, models made with the chunk writer,
# and every input kept so far.
sample=$build/sample
seeds=$build/seeds
rm -rf "$seeds" && mkdir -p "$seeds"/{load_model,bmp,jpeg,tga,scene_pose}
cp "$sample"/*.3ds "$seeds/load_model/"
cp "$sample"/*.3ds "$seeds/scene_pose/"
for ext in bmp jpg tga; do
  dir=$ext; [ "$ext" = jpg ] && dir=jpeg
  find "$sample" -iname "*.$ext" -exec cp {} "$seeds/$dir/" \;
done
"$build/fuzz/makeseeds" "$seeds/load_model" $(find "$sample" \( -iname '*.bmp' -o -iname '*.jpg' -o -iname '*.tga' \) | sort)

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=0
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target/
  mkdir -p "$corpus" "$artifacts"
  echo "== fuzz_$target for ${seconds}s"
  kept=()
  [ -d "fuzz/regressions/$target" ] && kept=("fuzz/regressions/$target")
  if ! "$build/fuzz/fuzz_$target" "$corpus" "$seeds/$target" "${kept[@]}" \
      -dict=fuzz/3ds.dict -max_total_time="$seconds" -timeout=60 -rss_limit_mb=2048 -max_len=262144 \
      -artifact_prefix="$artifacts" -print_final_stats=1 2>"$build/fuzz_$target.log"; then
    echo "fuzz_$target found a fault:"; tail -n 40 "$build/fuzz_$target.log"; failed=1
  else
    grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$build/fuzz_$target.log" || true
    echo "corpus: $(ls "$corpus" | wc -l) inputs"
  fi
done
exit $failed
