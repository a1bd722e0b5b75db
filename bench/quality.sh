#!/usr/bin/env bash
# What automatic levels, gamma and tolerant trimming do to real pages and
# what they cost, written to bench/QUALITY.md.
#
#   bench/quality.sh
#
# Builds vellora_quality in release mode and runs it on ../shared/corpus/pages
# (when present) and samples/pages.
#
# Environment: VELLORA_BENCH_BUILD (default build-quality-rel), REPEAT
# (default 3), JOBS (build jobs, default 2).
set -euo pipefail
cd "$(dirname "$0")/.."

build=${VELLORA_BENCH_BUILD:-build-quality-rel}
repeat=${REPEAT:-3}
jobs=${JOBS:-2}

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELLORA_BUILD_GUI=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target vellora_quality >/dev/null

pages=()
for folder in ../shared/corpus/pages samples/pages; do
  [ -d "$folder" ] || continue
  while IFS= read -r -d '' page; do pages+=("$page"); done \
    < <(find "$folder" -type f \( -iname '*.jpg' -o -iname '*.png' \) -print0 | sort -z)
done

{
  echo "# Levels, gamma and tolerant trimming on real pages"
  echo
  echo "Made by bench/quality.sh (release build) on $(date +%Y-%m-%d) from"
  echo "../shared/corpus/pages and samples/pages. Machine: $(nproc) cores."
  echo "Paper and ink are judged on each page as the default conversion grays it,"
  echo "before quantizing and without blank removal: paper within 12 of the most"
  echo "frequent value from 128 up (when that holds 10 % of the page), ink the darkest"
  echo "2 % of the page (when darker than 128); see bench/quality.cc. Shares in"
  echo "percent, \"–\" where the page has none; \"levels+gamma\" is levels=auto with"
  echo "gamma=1.8. \"trimmed\" is the share of the gray page's area blank removal cuts;"
  echo "\"margins\" the share outside the box of the outermost lines kept (the margins"
  echo "alone, gutters apart); \"tolerant on dust\" the same for tolerant trimming of the"
  echo "page strewn with dust as an old scan is (3 x 3 specks, one to every 2500 pixels)."
  echo "Exact trimming cuts inside the art of a colour page, whose"
  echo "light tones are above the threshold: its \"trimmed\" is no margin there."
  echo
  "$build/bench/vellora_quality" --repeat "$repeat" "${pages[@]}"
  echo
  echo "The time includes writing the PNG file: paper dithered between two grays"
  echo "compresses slowly, paper at one white fast, so levels can save more than they"
  echo "cost on pages whose paper is not white by default (on page by page runs, about"
  echo "+4 % on a page that is already white, -20 % on one whose paper is dithered)."
} > bench/QUALITY.md
echo "wrote bench/QUALITY.md"
