#!/usr/bin/env bash
# Vellora against ImageMagick and against the floor, on the same pages.
#
#   bench/run.sh
#
# Builds in release mode (build-release/), writes the benchmark pages
# (make_sample_pages --bench, 48 pages of common scan sizes) and adds
# ../shared/corpus/pages when present, then times, best of REPEAT runs each:
#   - vellora-cli with the default settings, -j 1 and -j 2;
#   - the same pages packed into one .cbz (stored, not compressed: PNG and
#     JPEG are compressed already), vellora-cli -j 2 on the archive against
#     -j 2 on the folder, turn about;
#   - -j 1 against -j 2, turn about, on the real scans of ../shared/corpus/pages
#     together with the bundled samples/pages (small pages in small folders,
#     where one thread running dry shows most);
#   - ImageMagick's /usr/bin/convert doing the same steps per page (gray,
#     trim, landscape pages turned, fitted into 600 x 800 with Lanczos,
#     Floyd-Steinberg onto the 16 levels, PNG), two pages at a time;
#   - the floor: vellora_floor decoding each page and encoding a page of the
#     output's size, one page at a time.
# Prints pages per second, the ratios and peak memory as a Markdown table,
# also kept in <data>/RESULTS.md, with the load average before and after:
# the figures are only worth comparing between runs on an equally quiet
# machine.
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
# shellcheck source=bench/bench_pages.sh
. bench/bench_pages.sh
write_bench_pages "$generator" "$pages" "$count"
mapfile -t page_list < <(find "$pages" -type f \( -iname '*.jpg' -o -iname '*.png' \) | sort)
page_count=${#page_list[@]}
megapixels=$(/usr/bin/identify -ping -format '%w %h\n' "${page_list[@]}" 2>/dev/null |
  awk '{ total += $1 * $2 } END { printf "%.0f", total / 1e6 }')
echo "== $page_count pages, $megapixels megapixels in all"

# The same pages as one comic archive, entries in the folder's own layout.
archive=$data/book.cbz
if [ ! -f "$archive" ] || [ -n "$(find "$pages" -newer "$archive" -print -quit)" ]; then
  echo "== packing the pages into $archive"
  python3 - "$pages" "$archive" <<'PACK'
import os, sys, zipfile
root, target = sys.argv[1], sys.argv[2]
partial = target + ".partial"
with zipfile.ZipFile(partial, "w", compression=zipfile.ZIP_STORED) as book:
    for folder, dirs, files in os.walk(root):
        dirs.sort()
        for name in sorted(files):
            if name.lower().endswith((".png", ".jpg")):
                path = os.path.join(folder, name)
                book.write(path, os.path.relpath(path, root))
os.replace(partial, target)
PACK
fi

# The thread set: corpus scans beside the bundled sample tree.
thread_pages=$data/thread-pages
rm -rf "$thread_pages"
mkdir -p "$thread_pages"
cp -r samples/pages/. "$thread_pages/"
if [ -d ../shared/corpus/pages ]; then
  mkdir -p "$thread_pages/corpus"
  find ../shared/corpus/pages -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' \) \
    -exec cp {} "$thread_pages/corpus/" \;
fi
thread_count=$(find "$thread_pages" -type f \( -iname '*.jpg' -o -iname '*.png' \) | wc -l)
echo "== thread set: $thread_count pages"

# The 16 target levels as a palette image for -remap.
levels=$data/levels16.png
if [ ! -f "$levels" ]; then
  swatches=()
  for k in $(seq 0 15); do swatches+=("xc:gray($((k * 17)))"); done
  "$magick" -size 1x1 "${swatches[@]}" +append -colorspace Gray "$levels"
fi

# Runs the command once; leaves its wall time (s) in $seconds and its peak
# resident size (kB) in $kb.
time_once() {
  "$@" 2>"$data/time.txt" >/dev/null || {
    cat "$data/time.txt" >&2
    echo "failed: $*" >&2
    exit 1
  }
  read -r seconds kb < <(tail -n 1 "$data/time.txt")
}

# The smaller of two times, either of which may be empty.
shorter() {
  if [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; then
    echo "$1"
  else
    echo "$2"
  fi
}

# Runs the command REPEAT times; leaves the best wall time (s) in $best_s
# and the largest peak resident size (kB) in $peak_kb.
measure() {
  best_s=""
  peak_kb=0
  local run
  for run in $(seq 1 "$repeat"); do
    time_once "$@"
    best_s=$(shorter "$seconds" "$best_s")
    if [ "$kb" -gt "$peak_kb" ]; then peak_kb=$kb; fi
  done
}

# Two commands taken in turn, ROUNDS times, so that load from other jobs
# falls on both alike; leaves the best times in $best_a and $best_b.
measure_in_turn() {
  local rounds=$1 split
  shift
  for split in $(seq 1 $#); do [ "${!split}" = "--" ] && break; done
  local first=("${@:1:split-1}") second=("${@:split+1}")
  best_a="" best_b=""
  local run
  for run in $(seq 1 "$rounds"); do
    time_once "${first[@]}"
    best_a=$(shorter "$seconds" "$best_a")
    time_once "${second[@]}"
    best_b=$(shorter "$seconds" "$best_b")
  done
}

# run_vellora THREADS [SOURCE [PAGES]]: the benchmark folder unless told.
run_vellora() {
  local threads=$1 source=${2:-$pages} expected=${3:-$page_count}
  rm -rf "$data/out-vellora"
  # No defaults.ini in the working folder: the default settings apply.
  (cd "$data/cwd" && "$gnu_time" -f "%e %M" "$cli" -j "$threads" -o "$data/out-vellora" \
    "$source" >/dev/null)
  local written
  written=$(find "$data/out-vellora" -type f -name '*.png' | wc -l)
  if [ "$written" -ne "$expected" ]; then
    echo "vellora-cli wrote $written of $expected pages from $source" >&2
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

load_before=$(uptime | sed 's/.*load average: //')
echo "== load average: $load_before"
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
echo "== vellora-cli -j 2, folder and .cbz in turn"
measure_in_turn "$repeat" run_vellora 2 "$pages" -- run_vellora 2 "$archive"
folder_s=$best_a archive_s=$best_b
# Small runs: a few more rounds against the noise.
thread_rounds=$((repeat > 5 ? repeat : 5))
echo "== vellora-cli -j 1 and -j 2 in turn on the thread set"
measure_in_turn "$thread_rounds" run_vellora 1 "$thread_pages" "$thread_count" -- \
  run_vellora 2 "$thread_pages" "$thread_count"
t1_s=$best_a t2_s=$best_b
load_after=$(uptime | sed 's/.*load average: //')

rate() { awk -v n="${2:-$page_count}" -v s="$1" 'BEGIN { printf "%.2f", n / s }'; }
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
  echo "Load average (1, 5, 15 min) before the runs: $load_before; after: $load_after."
  echo
  echo "| run, -j 2, the same $page_count pages | seconds | pages/s |"
  echo "|---|---:|---:|"
  echo "| folder | $folder_s | $(rate "$folder_s") |"
  echo "| .cbz, pages stored | $archive_s | $(rate "$archive_s") |"
  echo
  echo "- .cbz / folder, throughput: $(ratio "$folder_s" "$archive_s")x"
  echo "- speed-up from 1 to 2 threads on ../shared/corpus/pages with samples/pages"
  echo "  ($thread_count pages, best of $thread_rounds in turn): $(ratio "$t1_s" "$t2_s")x" \
    "($t1_s s at -j 1, $t2_s s at -j 2)"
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
