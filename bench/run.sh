#!/usr/bin/env bash
# Vellora against ImageMagick and against the floor, on the same pages.
#
#   bench/run.sh
#
# Builds in release mode (build-release/), writes the benchmark pages
# (make_sample_pages --bench, 48 pages of common scan sizes) and adds
# ../shared/corpus/pages when present, then times, best of REPEAT runs each:
#   - vellora-cli with the default settings, -j 1 and -j 2;
#   - ImageMagick's /usr/bin/convert doing the same steps per page (gray,
#     trim, landscape pages turned, fitted into 600 x 800 with Lanczos,
#     Floyd-Steinberg onto the 16 levels, PNG), two pages at a time;
#   - the floor: vellora_floor decoding each page and encoding a page of the
#     output's size, one page at a time.
# Prints pages per second, the ratios and peak memory as a Markdown table,
# also kept in <data>/RESULTS.md.
#
# Environment: VELLORA_BENCH_BUILD (default build-release), VELLORA_BENCH_DATA
# (default <build>/bench-data), VELLORA_BENCH_COUNT (generated pages, 48),
# REPEAT (runs per tool, default 3), JOBS (build jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELLORA_BENCH_BUILD:-build-release}
data=${VELLORA_BENCH_DATA:-$build/bench-data}
count=${VELLORA_BENCH_COUNT:-48}
repeat=${REPEAT:-3}
jobs=${JOBS:-2}
magick=/usr/bin/convert
gnu_time=/usr/bin/time

for tool in "$magick" "$gnu_time"; do
  if [ ! -x "$tool" ]; then
    echo "$tool is missing: run scripts/setup.sh" >&2
    exit 2
  fi
done

echo "== building (release) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora-cli vellora_floor make_sample_pages >/dev/null
build=$(cd "$build" && pwd)
cli=$build/cli/vellora-cli
floor=$build/bench/vellora_floor
generator=$build/samples/make_sample_pages

mkdir -p "$data"
data=$(cd "$data" && pwd)
pages=$data/pages
if [ "$(find "$pages" -maxdepth 1 -type f 2>/dev/null | wc -l)" -lt "$count" ]; then
  echo "== writing $count benchmark pages into $pages"
  rm -rf "$pages"
  "$generator" --bench "$pages" --count "$count" >/dev/null
  # The real scans go into a folder of their own: vellora-cli splits each
  # folder's pages into one range per thread, and the generated set repeats
  # every twelve pages, so its two halves weigh the same.
  if [ -d ../shared/corpus/pages ]; then
    mkdir -p "$pages/corpus"
    find ../shared/corpus/pages -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' \) \
      -exec cp {} "$pages/corpus/" \;
  fi
fi
mapfile -t page_list < <(find "$pages" -type f \( -iname '*.jpg' -o -iname '*.png' \) | sort)
page_count=${#page_list[@]}
megapixels=$(/usr/bin/identify -ping -format '%w %h\n' "${page_list[@]}" 2>/dev/null |
  awk '{ total += $1 * $2 } END { printf "%.0f", total / 1e6 }')
echo "== $page_count pages, $megapixels megapixels in all"

# The 16 target levels as a palette image for -remap.
levels=$data/levels16.png
if [ ! -f "$levels" ]; then
  swatches=()
  for k in $(seq 0 15); do swatches+=("xc:gray($((k * 17)))"); done
  "$magick" -size 1x1 "${swatches[@]}" +append -colorspace Gray "$levels"
fi

# Runs the command REPEAT times; leaves the best wall time (s) in $best_s
# and the largest peak resident size (kB) in $peak_kb.
measure() {
  best_s=""
  peak_kb=0
  local run
  for run in $(seq 1 "$repeat"); do
    "$@" 2>"$data/time.txt" >/dev/null || {
      cat "$data/time.txt" >&2
      echo "failed: $*" >&2
      exit 1
    }
    local seconds kb
    read -r seconds kb < <(tail -n 1 "$data/time.txt")
    if [ -z "$best_s" ] || awk -v a="$seconds" -v b="$best_s" 'BEGIN { exit !(a < b) }'; then
      best_s=$seconds
    fi
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
  done
}

run_vellora() {
  local threads=$1
  rm -rf "$data/out-vellora"
  # No defaults.ini in the working folder: the default settings apply.
  (cd "$data/cwd" && "$gnu_time" -f "%e %M" "$cli" -j "$threads" -o "$data/out-vellora" \
    "$pages" >/dev/null)
  local written
  written=$(find "$data/out-vellora" -type f -name '*.png' | wc -l)
  if [ "$written" -ne "$page_count" ]; then
    echo "vellora-cli wrote $written of $page_count pages" >&2
    return 1
  fi
}

run_magick() {
  rm -rf "$data/out-magick"
  mkdir -p "$data/out-magick"
  # One thread per process, two processes: two cores, as for vellora -j 2.
  printf '%s\0' "${page_list[@]}" | MAGICK_THREAD_LIMIT=1 "$gnu_time" -f "%e %M" \
    xargs -0 -P 2 -I{} sh -c 'out="$1/$(basename "$2").png"; exec "$0" "$2" -colorspace Gray \
      -fuzz 50% -trim +repage -rotate "-90>" -filter Lanczos -resize 600x800 \
      -dither FloydSteinberg -remap "$3" -type Grayscale -depth 8 "PNG:$out"' \
      "$magick" "$data/out-magick" {} "$levels"
}

run_floor() {
  rm -rf "$data/out-floor"
  "$gnu_time" -f "%e %M" "$floor" --out "$data/out-floor" "${page_list[@]}"
}

mkdir -p "$data/cwd"
rm -f "$data/cwd/defaults.ini"

echo "== vellora-cli -j 1"
measure run_vellora 1
v1_s=$best_s v1_kb=$peak_kb
echo "== vellora-cli -j 2"
measure run_vellora 2
v2_s=$best_s v2_kb=$peak_kb
echo "== ImageMagick, two pages at a time"
measure run_magick
im_s=$best_s im_kb=$peak_kb
echo "== floor"
measure run_floor
fl_s=$best_s fl_kb=$peak_kb

rate() { awk -v n="$page_count" -v s="$1" 'BEGIN { printf "%.2f", n / s }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }

cpu=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
cores=$(nproc)
results=$data/RESULTS.md
{
  echo "# Benchmark results"
  echo
  echo "Made by bench/run.sh (release build; each figure the best of $repeat runs)."
  echo
  echo "Machine: $cpu, $cores cores, $(free -g | awk '/^Mem:/ { print $2 }') GB; $(date -u +%Y-%m-%d)."
  echo "Pages: $page_count ($megapixels megapixels in all): make_sample_pages --bench"
  echo "(gray PNG 1600 x 2400, colour JPEG 2000 x 3000, gray JPEG spreads 3200 x 2400)"
  if [ "$page_count" -gt "$count" ]; then echo "plus the real scans of ../shared/corpus/pages."; fi
  echo
  echo "| run | seconds | pages/s | peak memory |"
  echo "|---|---:|---:|---:|"
  echo "| vellora-cli -j 1 | $v1_s | $(rate "$v1_s") | $(mb "$v1_kb") MB |"
  echo "| vellora-cli -j 2 | $v2_s | $(rate "$v2_s") | $(mb "$v2_kb") MB |"
  echo "| ImageMagick, 2 pages at a time | $im_s | $(rate "$im_s") | $(mb "$im_kb") MB per process |"
  echo "| floor (decode + encode only), 1 thread | $fl_s | $(rate "$fl_s") | $(mb "$fl_kb") MB |"
  echo
  echo "- Vellora -j 2 / ImageMagick (2 at a time), throughput: $(ratio "$im_s" "$v2_s")x"
  echo "- Vellora -j 1 / floor, time per page: $(ratio "$v1_s" "$fl_s")x"
  echo "- speed-up from 1 to 2 threads: $(ratio "$v1_s" "$v2_s")x"
  echo
  echo "ImageMagick runs \`convert PAGE -colorspace Gray -fuzz 50% -trim +repage -rotate \"-90>\""
  echo "-filter Lanczos -resize 600x800 -dither FloydSteinberg -remap LEVELS -type Grayscale"
  echo "-depth 8 OUT.png\` with MAGICK_THREAD_LIMIT=1, two at a time (xargs -P 2); its peak"
  echo "memory is that of the largest single process. The floor decodes each page with"
  echo "libpng or libjpeg-turbo and encodes a noisy 16-level page of the output's size with"
  echo "libpng's defaults, one page at a time."
} >"$results"
echo
cat "$results"
