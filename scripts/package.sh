#!/usr/bin/env bash
# Builds the Debian package of Vellora (both programs, the menu entry and
# icons, the manual pages, the bash completion) for the machine's Debian
# release, the way debhelper would lay it out: a release build with Debian's
# hardening flags, staged by `cmake --install`, stripped, documentation
# compressed, Depends computed by dpkg-shlibdeps from the libraries the
# programs actually link.
#
#   scripts/package.sh [OUTPUT_FOLDER]
#
# The .deb goes into OUTPUT_FOLDER (default: the build folder); its path is
# the last line printed. Build folder: $VELLORA_PACKAGE_BUILD_DIR, default
# build-package. Needs dpkg-dev (dpkg-shlibdeps, dpkg-gencontrol).
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$(pwd)
build_dir=$(realpath -m "${VELLORA_PACKAGE_BUILD_DIR:-build-package}")
output_dir=$(realpath -m "${1:-$build_dir}")
package=vellora

for tool in dpkg-deb dpkg-shlibdeps dpkg-gencontrol dpkg-parsechangelog dpkg-buildflags gzip strip; do
  if ! command -v "$tool" >/dev/null; then
    echo "package.sh: $tool is missing (apt-get install dpkg-dev)" >&2
    exit 2
  fi
done

# Debian's hardening flags (fortified functions, stack protector, full
# RELRO, immediate binding); the optimisation level stays the release
# build's own, and no -g: the binaries are stripped anyway.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
strip_debug_and_opt() { sed -e 's/\(^\| \)-g\( \|$\)/ /g' -e 's/-O[0-9s]//g'; }
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS | strip_debug_and_opt)"
ldflags="$(dpkg-buildflags --get LDFLAGS) -Wl,--as-needed"

cmake -S . -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ldflags" \
  -DVELLORA_BUILD_GUI=ON -DVELLORA_BUILD_TESTS=OFF -DVELLORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target vellora vellora-cli

# The package's version is the project's, with the Debian revision of the
# newest entry in packaging/debian/changelog; the two must agree.
project_version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build_dir/CMakeCache.txt")
deb_version=$(dpkg-parsechangelog -l packaging/debian/changelog -SVersion)
if [ "${deb_version%-*}" != "$project_version" ]; then
  echo "package.sh: packaging/debian/changelog is at $deb_version, the project at" \
    "$project_version; add a changelog entry for $project_version-1" >&2
  exit 2
fi
# Reproducible: every timestamp in the package is the changelog's.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l packaging/debian/changelog -STimestamp)
export SOURCE_DATE_EPOCH

umask 022
work=$build_dir/deb
root=$work/debian/$package
rm -rf "$work"
mkdir -p "$root"
DESTDIR=$root cmake --install "$build_dir" >/dev/null

# As dh_strip: no symbols, no compiler notes.
for program in "$root"/usr/bin/*; do
  strip --remove-section=.comment --remove-section=.note --strip-unneeded "$program"
done

# As dh_installchangelogs and dh_compress.
doc=$root/usr/share/doc/$package
install -d "$doc"
install -m 644 packaging/debian/changelog "$doc/changelog.Debian"
gzip -9n "$doc/changelog.Debian"
install -D -m 644 packaging/debian/vellora.lintian-overrides "$root/usr/share/lintian/overrides/$package"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +

# As dh_fixperms.
find "$root" -type d -exec chmod 755 {} +
find "$root" -type f -exec chmod 644 {} +
chmod 755 "$root"/usr/bin/*
find "$root" -exec touch --no-dereference --date="@$SOURCE_DATE_EPOCH" {} +

# As dh_shlibdeps and dh_gencontrol: both tools read debian/ in the
# current folder.
cp packaging/debian/control packaging/debian/changelog "$work/debian/"
(
  cd "$work"
  mkdir -p "debian/$package/DEBIAN"
  dpkg-shlibdeps -Tdebian/substvars "debian/$package/usr/bin/vellora" "debian/$package/usr/bin/vellora-cli"
  dpkg-gencontrol -p"$package" -P"debian/$package" -Tdebian/substvars -fdebian/files
)

# As dh_md5sums.
(cd "$root" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

architecture=$(dpkg-architecture -qDEB_HOST_ARCH)
mkdir -p "$output_dir"
deb=$output_dir/${package}_${deb_version}_${architecture}.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
