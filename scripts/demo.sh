#!/usr/bin/env bash
# Installs what is needed, builds, and converts the bundled sample pages
# with the command-line program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
output=${1:-build/samples_Processed}
rm -rf "$output"
build/cli/vellora-cli --output "$output" samples/pages
echo
echo "Device-ready pages are in $output/"
