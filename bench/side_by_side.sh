#!/usr/bin/env bash
# Vellora's speed figures side by side, in one run:
#
#   bench/side_by_side.sh
#
#   1. instructions (valgrind --tool=callgrind, the same count on a busy
#      machine as on a quiet one) of vellora-cli -j 1 against the floor
#      (bench/floor.cc: decode each page, encode a page of the output's size)
#      on the 12 real pages of ../shared/corpus/pages, at 600 x 800,
#      1236 x 1648 (Kindle Paperwhite 5) and 1860 x 2480 (Kindle Scribe);
#   2. -j 2 against -j 1 on one book of 38 pages (the corpus pages, each
#      copied three times, and two more) and on a tree of 30 books of one
#      page each (the corpus pages in turn), best of ROUNDS runs taken in
#      turn, with the machine's load before and after;
#   3. cbz and epub output against folder output on the 38-page book, -j 1
#      and -j 2, in turn, best of ROUNDS.
#
# Wall time is taken from the launch to the newest time stamp in the output
# root (the last page, book or record put in place), not to the process's
# exit: the command line looks whether the run has finished every 200 ms,
# which would put every figure on a 0.2 s step. The process's own wall and
# CPU time are printed beside it.
#
# Prints a Markdown report, also kept in <data>/SIDE_BY_SIDE.md; the
# callgrind profiles stay in <data>/callgrind/ for callgrind_annotate.
#
# Environment: VELLORA_BENCH_BUILD (default build-release), VELLORA_BENCH_DATA
# (default <build>/side-data), ROUNDS (default 7), JOBS (build jobs, default
# 2), CALLGRIND (0 leaves the instruction counts out; default 1).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELLORA_BENCH_BUILD:-build-release}
data=${VELLORA_BENCH_DATA:-$build/side-data}
rounds=${ROUNDS:-7}
jobs=${JOBS:-2}
use_callgrind=${CALLGRIND:-1}
corpus=../shared/corpus/pages
gnu_time=/usr/bin/time
sizes=(600x800 1236x1648 1860x2480)

if [ ! -d "$corpus" ]; then
  echo "$corpus is missing: these figures are taken on the real pages" >&2
  exit 2
fi
if [ ! -x "$gnu_time" ]; then
  echo "$gnu_time is missing: run scripts/setup.sh" >&2
  exit 2
fi
if [ "$use_callgrind" != 0 ] && ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: set CALLGRIND=0 or install it" >&2
  exit 2
fi

echo "== building (release) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora-cli vellora_floor >/dev/null
build=$(cd "$build" && pwd)
cli=$build/cli/vellora-cli
floor=$build/bench/vellora_floor

mkdir -p "$data"
data=$(cd "$data" && pwd)
mapfile -t corpus_pages < <(find "$corpus" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' \) | sort)
corpus_count=${#corpus_pages[@]}

# The sets, laid anew each run so that nothing stale is measured.
real=$data/real
book=$data/book
tree=$data/tree
rm -rf "$real" "$book" "$tree"
mkdir -p "$real" "$book" "$tree"
cp "${corpus_pages[@]}" "$real/"
book_pages=38
for i in $(seq 0 $((book_pages - 1))); do
  page=${corpus_pages[$((i % corpus_count))]}
  cp "$page" "$book/$(printf '%03d' "$i")-$(basename "$page")"
done
tree_books=30
for i in $(seq 0 $((tree_books - 1))); do
  page=${corpus_pages[$((i % corpus_count))]}
  mkdir -p "$tree/$(printf 'book%02d' "$i")"
  cp "$page" "$tree/$(printf 'book%02d' "$i")/"
done
mkdir -p "$data/cwd"
rm -f "$data/cwd/defaults.ini"

# check_written FORMAT OUT BOOKS PAGES: the run left what it should.
check_written() {
  local format=$1 out=$2 books=$3 pages=$4 found
  case $format in
    folder) found=$(find "$out" -type f -name '*.png' | wc -l); [ "$found" -eq "$pages" ] ;;
    *) found=$(find "$out" -type f -name "*.$format" | wc -l); [ "$found" -eq "$books" ] ;;
  esac || {
    echo "$format run into $out left $found files (expected $([ "$format" = folder ] && echo "$pages" || echo "$books"))" >&2
    exit 1
  }
}

# run_cli THREADS FORMAT SOURCE BOOKS PAGES: one timed run; leaves $done_s
# (launch to the newest time stamp in the output), $wall_s and $cpu_s.
run_cli() {
  local threads=$1 format=$2 source=$3 books=$4 pages=$5 out=$data/out start newest
  rm -rf "$out"
  start=$(date +%s.%N)
  (cd "$data/cwd" && "$gnu_time" -o "$data/time.txt" -f "%e %U %S" "$cli" -j "$threads" \
    --format "$format" -o "$out" "$source" >/dev/null) || {
    echo "failed: vellora-cli -j $threads --format $format $source" >&2
    exit 1
  }
  newest=$(find "$out" -printf '%T@\n' | sort -n | tail -n 1)
  check_written "$format" "$out" "$books" "$pages"
  read -r wall_s user_s sys_s <"$data/time.txt"
  done_s=$(awk -v a="$newest" -v b="$start" 'BEGIN { printf "%.3f", a - b }')
  cpu_s=$(awk -v a="$user_s" -v b="$sys_s" 'BEGIN { printf "%.2f", a + b }')
}

# The smaller of two figures, the second of which may be empty.
shorter() {
  if [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; then echo "$1"; else echo "$2"; fi
}

declare -A best_done best_wall best_cpu
# take KEY THREADS FORMAT SOURCE BOOKS PAGES: one run, kept if best.
take() {
  local key=$1
  shift
  run_cli "$@"
  best_done[$key]=$(shorter "$done_s" "${best_done[$key]:-}")
  best_wall[$key]=$(shorter "$wall_s" "${best_wall[$key]:-}")
  best_cpu[$key]=$(shorter "$cpu_s" "${best_cpu[$key]:-}")
}

load_before=$(uptime | sed 's/.*load average: //')
echo "== load average: $load_before"
for round in $(seq 1 "$rounds"); do
  echo "== round $round of $rounds"
  for threads in 1 2; do
    take "book/folder/$threads" "$threads" folder "$book" 1 "$book_pages"
    take "tree/folder/$threads" "$threads" folder "$tree" "$tree_books" "$tree_books"
    take "book/cbz/$threads" "$threads" cbz "$book" 1 "$book_pages"
    take "book/epub/$threads" "$threads" epub "$book" 1 "$book_pages"
  done
done
load_after=$(uptime | sed 's/.*load average: //')
echo "== load average: $load_after"

declare -A vellora_ir floor_ir
if [ "$use_callgrind" != 0 ]; then
  profiles=$data/callgrind
  rm -rf "$profiles"
  mkdir -p "$profiles"
  echo "== callgrind, -j 1, $corpus_count pages, at ${sizes[*]}"
  for size in "${sizes[@]}"; do
    width=${size%x*} height=${size#*x}
    (
      cd "$data/cwd"
      valgrind --tool=callgrind --callgrind-out-file="$profiles/vellora-$size.out" \
        "$cli" -j 1 --format folder --set "output.deviceWidth=$width" \
        --set "output.deviceHeight=$height" -o "$profiles/out-vellora-$size" "$real" \
        >/dev/null 2>"$profiles/vellora-$size.log" || { cat "$profiles/vellora-$size.log" >&2; exit 1; }
      check_written folder "$profiles/out-vellora-$size" 1 "$corpus_count"
    ) &
    (
      valgrind --tool=callgrind --callgrind-out-file="$profiles/floor-$size.out" \
        "$floor" --width "$width" --height "$height" --out "$profiles/out-floor-$size" \
        "$real"/* >/dev/null 2>"$profiles/floor-$size.log" || { cat "$profiles/floor-$size.log" >&2; exit 1; }
    ) &
  done
  wait
  for size in "${sizes[@]}"; do
    vellora_ir[$size]=$(sed -n 's/^summary: *//p' "$profiles/vellora-$size.out")
    floor_ir[$size]=$(sed -n 's/^summary: *//p' "$profiles/floor-$size.out")
    if [ -z "${vellora_ir[$size]}" ] || [ -z "${floor_ir[$size]}" ]; then
      echo "callgrind left no count at $size" >&2
      exit 1
    fi
  done
fi

# Instructions of one profile by where they are spent: "encode decode
# sha256 own other" (libz and libpng; libjpeg and libpng's reader cannot be
# told apart by object, so decode is libjpeg; glib, all of which here is
# the output record's SHA-256; the program's own code; the rest).
breakdown() {
  callgrind_annotate --threshold=100 "$1" 2>/dev/null | grep -E '^ *[0-9,]+ \(' | sed 1d |
    awk '{ n = $1; gsub(",", "", n); lib = $NF
           if (lib ~ /libz\.so|libpng/) e += n; else if (lib ~ /libjpeg/) d += n
           else if (lib ~ /libglib/) h += n; else if (lib ~ /vellora/) o += n; else r += n }
         END { printf "%.0f %.0f %.0f %.0f %.0f\n", e, d, h, o, r }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
giga() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
verdict() { awk -v r="$1" -v g="$2" -v up="$3" 'BEGIN { print ((up ? r >= g : r <= g) ? "met" : "above the goal") }'; }
speed_verdict() { awk -v r="$1" -v g="$2" 'BEGIN { print (r >= g ? "met" : "below the goal") }'; }

cpu_model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
results=$data/SIDE_BY_SIDE.md
{
  echo "# Side by side"
  echo
  echo "Made by \`bench/side_by_side.sh\` (release build), $(date -u +%Y-%m-%d)."
  echo "Machine: $cpu_model, $(nproc) cores, $(free -g | awk '/^Mem:/ { print $2 }') GB."
  echo "Commit: $(git rev-parse --short HEAD)$([ -n "$(git status --porcelain -- engine batch book cli 2>/dev/null | head -n 1)" ] && echo ' (with uncommitted changes in the tree)')."
  echo "Load average (1, 5, 15 min) before the timings: $load_before; after: $load_after."
  echo
  if [ "$use_callgrind" != 0 ]; then
    echo "Instructions, callgrind, \`-j 1\`, the $corpus_count pages of ../shared/corpus/pages, default settings:"
    echo
    echo "| screen | vellora-cli (billions) | floor (billions) | ratio | goal ≤ 1.10 |"
    echo "|---|---:|---:|---:|---|"
    for size in "${sizes[@]}"; do
      r=$(ratio "${vellora_ir[$size]}" "${floor_ir[$size]}")
      echo "| ${size/x/ × } | $(giga "${vellora_ir[$size]}") | $(giga "${floor_ir[$size]}") | $r |" \
        "$(verdict "$r" 1.10 0) |"
    done
    echo
    echo "Where the instructions go (billions; encode: libz and libpng, decode: libjpeg, SHA-256:"
    echo "glib's, for the output record; own: the program's code, the floor's page sampling):"
    echo
    echo "| screen, program | encode | decode | SHA-256 | own | other |"
    echo "|---|---:|---:|---:|---:|---:|"
    for size in "${sizes[@]}"; do
      for program in vellora floor; do
        read -r e d h o r < <(breakdown "$profiles/$program-$size.out")
        echo "| ${size/x/ × }, $program | $(giga "$e") | $(giga "$d") | $(giga "$h") | $(giga "$o") | $(giga "$r") |"
      done
    done
    echo
  fi
  echo "Speed-up, \`-j 2\` against \`-j 1\`, folder output, best of $rounds runs taken in turn"
  echo "(seconds from launch to the last file put in place; the process's own wall and CPU time beside):"
  echo
  echo "| set | -j 1 s | -j 2 s | speed-up | goal ≥ 1.85 | -j 1 wall / CPU s | -j 2 wall / CPU s |"
  echo "|---|---:|---:|---:|---|---:|---:|"
  for set in book tree; do
    label="one book of $book_pages pages"
    [ "$set" = tree ] && label="$tree_books books of one page"
    s=$(ratio "${best_done[$set/folder/1]}" "${best_done[$set/folder/2]}")
    echo "| $label | ${best_done[$set/folder/1]} | ${best_done[$set/folder/2]} | $s | $(speed_verdict "$s" 1.85) |" \
      "${best_wall[$set/folder/1]} / ${best_cpu[$set/folder/1]} | ${best_wall[$set/folder/2]} / ${best_cpu[$set/folder/2]} |"
  done
  echo
  echo "Book formats on the $book_pages-page book, best of $rounds in turn (below 1: faster than folder):"
  echo
  echo "| format | -j 1 s | / folder | -j 2 s | / folder | -j 1 CPU s | / folder |"
  echo "|---|---:|---:|---:|---:|---:|---:|"
  for format in folder cbz epub; do
    echo "| $format | ${best_done[book/$format/1]} | $(ratio "${best_done[book/$format/1]}" "${best_done[book/folder/1]}") |" \
      "${best_done[book/$format/2]} | $(ratio "${best_done[book/$format/2]}" "${best_done[book/folder/2]}") |" \
      "${best_cpu[book/$format/1]} | $(ratio "${best_cpu[book/$format/1]}" "${best_cpu[book/folder/1]}") |"
  done
} >"$results"
echo
cat "$results"
