#!/usr/bin/env bash
# Configures and builds Vellora into build/ (or $VELLORA_BUILD_DIR).
#   scripts/build.sh [--target NAME]... [CMAKE_OPTION]...
# Each --target builds just that target (and what it needs) instead of
# everything; the other arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELLORA_BUILD_DIR:-build}
targets=()
configure=()
while [ $# -gt 0 ]; do
  case $1 in
    --target) targets+=(--target "$2"); shift 2 ;;
    --target=*) targets+=(--target "${1#--target=}"); shift ;;
    *) configure+=("$1"); shift ;;
  esac
done
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=${VELLORA_BUILD_TYPE:-RelWithDebInfo} ${configure[@]+"${configure[@]}"} >/dev/null
cmake --build "$build_dir" -j "$(nproc)" ${targets[@]+"${targets[@]}"}
