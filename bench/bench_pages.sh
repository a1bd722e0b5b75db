# Sourced by the benchmarks that convert generated pages:
#   write_bench_pages GENERATOR FOLDER COUNT
# writes COUNT generated pages into FOLDER unless it holds them already,
# with the real scans of ../shared/corpus/pages (when present) in a folder
# of their own, as in every earlier run, so that the figures stay
# comparable from one run to the next.
write_bench_pages() {
  local generator=$1 pages=$2 count=$3
  if [ "$(find "$pages" -maxdepth 1 -type f 2>/dev/null | wc -l)" -ge "$count" ]; then
    return
  fi
  echo "== writing $count benchmark pages into $pages"
  rm -rf "$pages"
  "$generator" --bench "$pages" --count "$count" >/dev/null
  if [ -d ../shared/corpus/pages ]; then
    mkdir -p "$pages/corpus"
    find ../shared/corpus/pages -maxdepth 1 -type f \( -iname '*.jpg' -o -iname '*.png' \) \
      -exec cp {} "$pages/corpus/" \;
  fi
}
