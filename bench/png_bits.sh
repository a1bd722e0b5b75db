#!/usr/bin/env bash
# 4-bit pages against 8-bit pages and pngcrush, written to bench/PNG_BITS.md.
#
#   bench/png_bits.sh
#
# Builds in release mode, converts ../shared/corpus/pages (when present) and
# samples/pages with vellora-cli into 8-bit pages, then runs
# vellora_png_bits on them: bytes and time of the 8-bit pages, of 4-bit
# pages under each zlib level, row filter and strategy, and of pngcrush with
# its default options on the 8-bit pages.
#
# Environment: VELLORA_BENCH_BUILD (default build-png-rel), REPEAT (default
# 3), JOBS (build jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELLORA_BENCH_BUILD:-build-png-rel}
repeat=${REPEAT:-3}
jobs=${JOBS:-2}

if [ ! -x /usr/bin/pngcrush ]; then
  echo "/usr/bin/pngcrush is missing: run scripts/setup.sh" >&2
  exit 2
fi

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora-cli vellora_png_bits >/dev/null
build=$(cd "$build" && pwd)

data=$build/png-bits-data
rm -rf "$data"
mkdir -p "$data/source"
if [ -d ../shared/corpus/pages ]; then cp -r ../shared/corpus/pages "$data/source/corpus"; fi
cp -r samples/pages "$data/source/samples"
"$build/cli/vellora-cli" -o "$data/pages" "$data/source" >/dev/null

{
  echo "# 4-bit pages against 8-bit pages and pngcrush"
  echo
  echo "Made by bench/png_bits.sh (release build) on $(date +%Y-%m-%d):"
  echo "pages converted by vellora-cli with the default settings (600 x 800, 16 levels, dithered)"
  echo "from ../shared/corpus/pages and samples/pages. Machine: $(nproc) cores."
  echo "The row marked \"the writer's choice\" is PngPackedCompression's default"
  echo "(engine/png_writer.h); the aim is 4-bit pages no larger than pngcrush's,"
  echo "written in at most 5 % of its time. Times include writing the file."
  echo
  "$build/bench/vellora_png_bits" --repeat "$repeat" "$data/pages"
} > bench/PNG_BITS.md
echo "wrote bench/PNG_BITS.md"
