#!/usr/bin/env bash
# Proves that a change leaves whole runs' output as it was, byte for byte:
#
#   bench/compare_runs.sh save     # before the change: run, keep as reference
#   bench/compare_runs.sh check    # after it: run again, compare with the reference
#
# vellora-cli -j 2 converts samples/pages and ../shared/corpus/pages (when
# present) at 600 x 800, 1236 x 1648 and 1860 x 2480, as a folder of pages and
# as a .cbz, with the default settings and once more without dithering. The
# pages are copied in at "save", so a later change to the samples cannot pass
# for a change of the program. Book files and pages must match byte for byte.
#
# Environment: VELLORA_COMPARE_BUILD (build folder, default build-release),
# VELLORA_COMPARE_DATA (default <build>/compare-runs), JOBS (build jobs,
# default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
if [ "$mode" != save ] && [ "$mode" != check ]; then
  echo "usage: $0 save|check" >&2
  exit 2
fi
build=${VELLORA_COMPARE_BUILD:-build-release}
data=${VELLORA_COMPARE_DATA:-$build/compare-runs}
jobs=${JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora-cli >/dev/null
cli=$(cd "$build" && pwd)/cli/vellora-cli
mkdir -p "$data"
data=$(cd "$data" && pwd)

inputs=$data/inputs
if [ "$mode" = save ]; then
  rm -rf "$inputs"
  mkdir -p "$inputs"
  cp -r samples/pages "$inputs/samples"
  if [ -d ../shared/corpus/pages ]; then cp -r ../shared/corpus/pages "$inputs/corpus"; fi
elif [ ! -d "$inputs" ]; then
  echo "no pages in $inputs: run '$0 save' before the change" >&2
  exit 2
fi

out=$data/$([ "$mode" = save ] && echo reference || echo current)
rm -rf "$out"
mkdir -p "$out" "$data/cwd"
rm -f "$data/cwd/defaults.ini"
for size in 600x800 1236x1648 1860x2480; do
  for format in folder cbz; do
    for dither in true false; do
      for set in "$inputs"/*; do
        target=$out/$size-$format-dither-$dither-$(basename "$set")
        (cd "$data/cwd" && "$cli" -j 2 --format "$format" --set "output.deviceWidth=${size%x*}" \
          --set "output.deviceHeight=${size#*x}" --set "Color.dither=$dither" -o "$target" "$set" \
          >"$target.log" 2>&1) || true
        # What the run said names the time it took; only the outcome is kept.
        grep -v -i 'second\| s\b\|pages/s' "$target.log" >"$target.said" || true
        rm -f "$target.log"
      done
    done
  done
done

if [ "$mode" = check ]; then
  if [ ! -d "$data/reference" ]; then
    echo "no reference in $data/reference: run '$0 save' before the change" >&2
    exit 2
  fi
  # The run's record of its books names when it ran; the books themselves do not.
  if diff -rq -x '*.said' -x '.vellora*' "$data/reference" "$out"; then
    echo "identical: $(find "$out" -type f -not -name '*.said' -not -path '*/.vellora*' | wc -l) files"
  else
    echo "OUTPUTS DIFFER (see the list above)" >&2
    exit 1
  fi
fi
