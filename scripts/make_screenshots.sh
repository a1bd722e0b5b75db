#!/usr/bin/env bash
# Renders the README's screenshots of the window into docs/screenshots/, with
# the program's own window classes on Qt's offscreen platform (no display
# needed). Builds into build/ (or $VELLORA_BUILD_DIR) first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELLORA_BUILD_DIR:-build}
cmake -S . -B "$build_dir" -G Ninja >/dev/null
cmake --build "$build_dir" --target vellora_screenshots
QT_QPA_PLATFORM=offscreen "$build_dir/app/vellora_screenshots" docs/screenshots
