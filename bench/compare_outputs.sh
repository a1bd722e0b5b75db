#!/usr/bin/env bash
# Proves that a change to the engine leaves every output byte as it was.
#
#   bench/compare_outputs.sh save     # before the change: convert, keep as reference
#   bench/compare_outputs.sh check    # after it: convert again, compare with the reference
#
# Every page (the synthetic edge pages, 12 generated scan-sized pages, the
# bundled samples and ../shared/corpus/pages when present) is converted under
# all eight colour settings (keepOriginalColors x keepColorPictures x dither);
# the smaller pages also under other interpolations, screen sizes and
# blank-removal settings. Failures are compared by their message.
#
# Environment: VELLORA_COMPARE_BUILD (build folder, default build-release),
# VELLORA_COMPARE_DATA (pages and outputs, default <build>/compare-data),
# VELLORA_COMPARE_COUNT (generated pages, default 12), JOBS (default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

mode=${1:-}
if [ "$mode" != save ] && [ "$mode" != check ]; then
  echo "usage: $0 save|check" >&2
  exit 2
fi
build=${VELLORA_COMPARE_BUILD:-build-release}
data=${VELLORA_COMPARE_DATA:-$build/compare-data}
count=${VELLORA_COMPARE_COUNT:-12}
jobs=${JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora_snapshot make_sample_pages >/dev/null
build=$(cd "$build" && pwd)
mkdir -p "$data"
data=$(cd "$data" && pwd)
snapshot=$build/bench/vellora_snapshot
generator=$build/samples/make_sample_pages

# The pages are copied in once, at "save", so that a later change to the
# samples cannot pass for a change of the engine.
inputs=$data/inputs
if [ "$mode" = save ]; then
  rm -rf "$inputs"
  mkdir -p "$inputs"
  "$snapshot" --make-pages "$inputs/synthetic"
  "$generator" --bench "$inputs/generated" --count "$count" >/dev/null
  for folder in samples/pages ../shared/corpus/pages; do
    [ -d "$folder" ] || continue
    mkdir -p "$inputs/$(basename "$(dirname "$folder")")"
    cp -r "$folder" "$inputs/$(basename "$(dirname "$folder")")/"
  done
elif [ ! -d "$inputs" ]; then
  echo "no pages in $inputs: run '$0 save' before the change" >&2
  exit 2
fi
pages=()
while IFS= read -r -d '' page; do pages+=("$page"); done \
  < <(find "$inputs" -type f \( -iname '*.png' -o -iname '*.jpg' -o -iname '*.jpeg' \) -print0 | sort -z)

out=$data/$([ "$mode" = save ] && echo reference || echo current)
rm -rf "$out"
(cd "$inputs" && "$snapshot" --out "$out" --jobs "$jobs" "${pages[@]#"$inputs/"}")

if [ "$mode" = check ]; then
  if [ ! -d "$data/reference" ]; then
    echo "no reference in $data/reference: run '$0 save' before the change" >&2
    exit 2
  fi
  if diff -rq "$data/reference" "$out"; then
    echo "identical: $(find "$out" -type f | wc -l) outputs"
  else
    echo "OUTPUTS DIFFER (see the list above)" >&2
    exit 1
  fi
fi
