#!/usr/bin/env bash
# Installs every Debian package Vellora needs to build, test and benchmark.
# Quick when everything is already present: it only asks dpkg.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  cimg-dev libpng-dev libjpeg-dev zlib1g-dev
  libboost-dev libboost-filesystem-dev libboost-thread-dev libboost-program-options-dev
  libglib2.0-dev
  libxml2-dev libxml2-utils
  libarchive-dev libwebp-dev libgif-dev libtiff-dev libminizip-dev libstb-dev libgdk-pixbuf-2.0-dev
  epubcheck lintian dpkg-dev fakeroot
  qt6-base-dev
  fonts-dejavu-core librsvg2-bin
  pngcrush imagemagick
  libqpdf-dev qpdf poppler-utils
  googletest libgtest-dev libgmock-dev
  nodejs
  clang libclang-rt-14-dev
  time
  libpoppler-cpp-dev img2pdf
)

# Debian's npm, unless npm came with a nodejs package of another origin
# (which conflicts with Debian's npm).
if ! command -v npm >/dev/null 2>&1; then packages+=(npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The book tests read Kindle books back with an npm KF8 reader, pinned in
# tests/book/mobi (package.json and package-lock.json). Quick when the
# pinned version is installed already: it only reads two files.
reader="$(cd "$(dirname "$0")/.." && pwd)/tests/book/mobi"
wanted=$(sed -n 's|.*"@lingo-reader/mobi-parser": "\(.*\)".*|\1|p' "$reader/package.json")
installed=$(sed -n 's|^  "version": "\(.*\)",|\1|p' \
  "$reader/node_modules/@lingo-reader/mobi-parser/package.json" 2>/dev/null || true)
if [ "$installed" != "$wanted" ]; then
  echo "Installing the KF8 test reader into $reader/node_modules"
  (cd "$reader" && npm ci --no-audit --no-fund --loglevel=error)
fi
