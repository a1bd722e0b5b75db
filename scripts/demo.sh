#!/usr/bin/env bash
# Installs what is needed, builds the command-line program (only it: the
# window and the tests wait for scripts/test.sh), and converts the bundled
# sample pages with it.
#   scripts/demo.sh [OUTPUT_FOLDER]      default build/samples_Processed
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELLORA_BUILD_DIR:-build}
scripts/setup.sh
VELLORA_BUILD_DIR=$build_dir scripts/build.sh --target vellora-cli
# The default output is the demo's own and starts afresh each time; a folder
# given by the user is never deleted.
output=${1:-}
if [ -z "$output" ]; then
  output=$build_dir/samples_Processed
  rm -rf "$output"
fi
"$build_dir/cli/vellora-cli" --output "$output" samples/pages
echo
echo "Device-ready pages are in $output/"
