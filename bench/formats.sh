#!/usr/bin/env bash
# Whole vellora-cli runs writing each book format, against an earlier build.
#
#   bench/formats.sh [OLD_CLI]
#
# Builds vellora-cli in release mode (build-release/) and uses the pages of
# bench/run.sh (make_sample_pages --bench, 48 pages, and the real scans of
# ../shared/corpus/pages in a folder of their own: two books), written when
# missing. OLD_CLI, when given, is another vellora-cli (for instance one built
# from an earlier commit in a worktree); every run of the new one is then
# taken with the old one beside it.
#
# For each of folder, cbz and epub, at -j 1 and -j 2, every program and
# format in turn, ROUNDS times, so that load from other jobs falls on all
# alike: the best wall time, the best CPU time (user + system) and the
# largest peak resident size. The machine may be shared, so timings drift;
# callgrind's instruction counts do not: each program and format also runs
# once at -j 1 under valgrind --tool=callgrind on a smaller set (every
# fourth generated page and the corpus scans), a figure that is the same on
# a busy machine as on a quiet one. Instructions leave out the kernel's
# work (writes, fsync), which only the timings show.
#
# Prints a Markdown table, also kept in <data>/FORMATS.md, with the load
# average before and after. The callgrind profiles stay in <data>/callgrind/
# for callgrind_annotate.
#
# Environment: VELLORA_BENCH_BUILD (default build-release), VELLORA_BENCH_DATA
# (default <build>/bench-data), ROUNDS (default 5), JOBS (build jobs,
# default 2), CALLGRIND (0 leaves the instruction counts out; default 1),
# CALLGRIND_JOBS (callgrind runs at once, default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELLORA_BENCH_BUILD:-build-release}
data=${VELLORA_BENCH_DATA:-$build/bench-data}
count=48
rounds=${ROUNDS:-5}
jobs=${JOBS:-2}
use_callgrind=${CALLGRIND:-1}
callgrind_jobs=${CALLGRIND_JOBS:-3}
gnu_time=/usr/bin/time
old_cli=${1:-}

if [ ! -x "$gnu_time" ]; then
  echo "$gnu_time is missing: run scripts/setup.sh" >&2
  exit 2
fi
if [ -n "$old_cli" ]; then
  if [ ! -x "$old_cli" ]; then
    echo "$old_cli is not a program" >&2
    exit 2
  fi
  old_cli=$(cd "$(dirname "$old_cli")" && pwd)/$(basename "$old_cli")
fi
if [ "$use_callgrind" != 0 ] && ! command -v valgrind >/dev/null; then
  echo "valgrind is missing: set CALLGRIND=0 or install it" >&2
  exit 2
fi

echo "== building (release) in $build"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora-cli make_sample_pages >/dev/null
build=$(cd "$build" && pwd)
new_cli=$build/cli/vellora-cli
generator=$build/samples/make_sample_pages

mkdir -p "$data"
data=$(cd "$data" && pwd)
pages=$data/pages
# shellcheck source=bench/bench_pages.sh
. bench/bench_pages.sh
write_bench_pages "$generator" "$pages" "$count"
page_count=$(find "$pages" -type f \( -iname '*.jpg' -o -iname '*.png' \) | wc -l)
book_count=$(find "$pages" -type f \( -iname '*.jpg' -o -iname '*.png' \) -printf '%h\n' |
  sort -u | wc -l)
echo "== $page_count pages in $book_count books"

# The callgrind set: the same two books, fewer generated pages.
small=$data/pages-small
rm -rf "$small"
mkdir -p "$small"
find "$pages" -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' \) | sort |
  awk 'NR % 4 == 1' | xargs -r cp -t "$small"
if [ -d "$pages/corpus" ]; then cp -r "$pages/corpus" "$small/"; fi
small_count=$(find "$small" -type f \( -iname '*.jpg' -o -iname '*.png' \) | wc -l)

mkdir -p "$data/cwd"
rm -f "$data/cwd/defaults.ini"

# check_output FORMAT OUT PAGES BOOKS: what a whole run must leave.
check_output() {
  local format=$1 out=$2 expected_pages=$3 expected_books=$4 written
  if [ "$format" = folder ]; then
    written=$(find "$out" -type f -name '*.png' | wc -l)
    if [ "$written" -ne "$expected_pages" ]; then
      echo "wrote $written of $expected_pages pages into $out" >&2
      return 1
    fi
  else
    written=$(find "$out" -maxdepth 1 -type f -name "*.$format" | wc -l)
    if [ "$written" -ne "$expected_books" ]; then
      echo "wrote $written of $expected_books .$format books into $out" >&2
      return 1
    fi
  fi
}

# time_once CLI THREADS FORMAT: one run on the pages into a fresh output
# root; leaves its wall time (s) in $seconds, user + system time (s) in $cpu
# and peak resident size (kB) in $kb.
time_once() {
  local cli=$1 threads=$2 format=$3 out=$data/out-formats
  rm -rf "$out"
  # No defaults.ini in the working folder: the default settings apply.
  (cd "$data/cwd" && "$gnu_time" -f "%e %U %S %M" -o "$data/time.txt" \
    "$cli" -j "$threads" --format "$format" -o "$out" "$pages" >/dev/null 2>"$data/stderr.txt") || {
    cat "$data/stderr.txt" >&2
    echo "failed: $cli -j $threads --format $format" >&2
    exit 1
  }
  check_output "$format" "$out" "$page_count" "$book_count"
  local user system
  read -r seconds user system kb < <(tail -n 1 "$data/time.txt")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%.2f", u + s }')
}

# The smaller of two times, either of which may be empty.
shorter() {
  if [ -z "$2" ] || awk -v a="$1" -v b="$2" 'BEGIN { exit !(a < b) }'; then
    echo "$1"
  else
    echo "$2"
  fi
}

programs=(new)
if [ -n "$old_cli" ]; then programs=(old new); fi
formats=(folder cbz epub)
declare -A wall cpu_best peak instructions
cli_of() { if [ "$1" = old ]; then echo "$old_cli"; else echo "$new_cli"; fi; }

load_before=$(uptime | sed 's/.*load average: //')
echo "== load average: $load_before"
for threads in 1 2; do
  for round in $(seq 1 "$rounds"); do
    echo "== -j $threads, round $round of $rounds"
    for program in "${programs[@]}"; do
      for format in "${formats[@]}"; do
        key=$program/$format/$threads
        time_once "$(cli_of "$program")" "$threads" "$format"
        wall[$key]=$(shorter "$seconds" "${wall[$key]:-}")
        cpu_best[$key]=$(shorter "$cpu" "${cpu_best[$key]:-}")
        if [ "$kb" -gt "${peak[$key]:-0}" ]; then peak[$key]=$kb; fi
      done
    done
  done
done
load_after=$(uptime | sed 's/.*load average: //')
echo "== load average: $load_after"

if [ "$use_callgrind" != 0 ]; then
  echo "== callgrind, -j 1, $small_count pages, $callgrind_jobs at a time"
  profiles=$data/callgrind
  rm -rf "$profiles"
  mkdir -p "$profiles"
  running=0
  for program in "${programs[@]}"; do
    for format in "${formats[@]}"; do
      (
        out=$profiles/out-$program-$format
        cd "$data/cwd"
        valgrind --tool=callgrind --callgrind-out-file="$profiles/$program-$format.out" \
          "$(cli_of "$program")" -j 1 --format "$format" -o "$out" "$small" \
          >/dev/null 2>"$profiles/$program-$format.log" || {
          cat "$profiles/$program-$format.log" >&2
          exit 1
        }
        check_output "$format" "$out" "$small_count" "$book_count"
        rm -rf "$out"
      ) &
      running=$((running + 1))
      if [ "$running" -ge "$callgrind_jobs" ]; then
        wait -n
        running=$((running - 1))
      fi
    done
  done
  while [ "$running" -gt 0 ]; do
    wait -n
    running=$((running - 1))
  done
  for program in "${programs[@]}"; do
    for format in "${formats[@]}"; do
      instructions[$program/$format]=$(sed -n 's/^summary: *//p' "$profiles/$program-$format.out")
    done
  done
fi

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.3f", a / b }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
giga() { awk -v n="$1" 'BEGIN { printf "%.3f", n / 1e9 }'; }
name_of() { if [ "$1" = old ]; then echo "before"; else echo "now"; fi; }

cpu_model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
results=$data/FORMATS.md
{
  echo "# Book formats: whole runs"
  echo
  echo "Made by \`bench/formats.sh${old_cli:+ $old_cli}\` (release build; each time the best"
  echo "of $rounds rounds, every program and format in turn)."
  echo
  echo "Machine: $cpu_model, $(nproc) cores, $(free -g | awk '/^Mem:/ { print $2 }') GB; $(date -u +%Y-%m-%d)."
  echo "Now: $(git rev-parse --short HEAD)$([ -n "$(git status --porcelain -- . 2>/dev/null | head -n 1)" ] && echo ' (with uncommitted changes)')."
  echo "Pages: $page_count in $book_count books (bench/run.sh's pages); default settings."
  echo "Load average (1, 5, 15 min) before the timings: $load_before; after: $load_after."
  echo
  echo "| program, format | -j 1 wall s | -j 1 CPU s | -j 2 wall s | -j 2 CPU s | peak memory (-j 2) |"
  echo "|---|---:|---:|---:|---:|---:|"
  for program in "${programs[@]}"; do
    for format in "${formats[@]}"; do
      echo "| $(name_of "$program"), $format | ${wall[$program/$format/1]} | ${cpu_best[$program/$format/1]} |" \
        "${wall[$program/$format/2]} | ${cpu_best[$program/$format/2]} | $(mb "${peak[$program/$format/2]}") MB |"
    done
  done
  echo
  echo "Time ratios (below 1: faster than what it is set against):"
  echo
  echo "| ratio | -j 1 wall | -j 1 CPU | -j 2 wall | -j 2 CPU |"
  echo "|---|---:|---:|---:|---:|"
  pair_row() {
    local label=$1 a=$2 b=$3
    echo "| $label | $(ratio "${wall[$a/1]}" "${wall[$b/1]}") | $(ratio "${cpu_best[$a/1]}" "${cpu_best[$b/1]}") |" \
      "$(ratio "${wall[$a/2]}" "${wall[$b/2]}") | $(ratio "${cpu_best[$a/2]}" "${cpu_best[$b/2]}") |"
  }
  if [ -n "$old_cli" ]; then
    for format in "${formats[@]}"; do pair_row "$format now / $format before" "new/$format" "old/$format"; done
  fi
  pair_row "cbz now / folder now" new/cbz new/folder
  pair_row "epub now / folder now" new/epub new/folder
  if [ "$use_callgrind" != 0 ]; then
    echo
    echo "Instructions (callgrind, -j 1, $small_count pages in $book_count books), billions:"
    echo
    echo "| program, format | instructions | / folder now |"
    echo "|---|---:|---:|"
    for program in "${programs[@]}"; do
      for format in "${formats[@]}"; do
        echo "| $(name_of "$program"), $format | $(giga "${instructions[$program/$format]}") |" \
          "$(ratio "${instructions[$program/$format]}" "${instructions[new/folder]}") |"
      done
    done
    if [ -n "$old_cli" ]; then
      echo
      echo "- folder now / folder before, instructions:" \
        "$(ratio "${instructions[new/folder]}" "${instructions[old/folder]}")"
    fi
  fi
} >"$results"
echo
cat "$results"
