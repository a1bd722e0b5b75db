#!/usr/bin/env bash
# Checks Vellora's Debian package as a user's system would see it: its
# files and fields, lintian's verdict, the programs run from an unpacked
# copy against the system's libraries, the manual pages and the bash
# completion.
#
#   tests/package/package_test.sh [PACKAGE.deb]
#
# Without an argument it builds the package first with scripts/package.sh
# (build folder $VELLORA_PACKAGE_BUILD_DIR, default build-package) into a scratch
# folder. Prints "N passed, N failed" last; the exit status is 1 when a
# check failed.
set -uo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
passed=0
failed=0

pass() { passed=$((passed + 1)); echo "ok    $1"; }
fail() { failed=$((failed + 1)); echo "FAIL  $1${2:+: $2}"; }
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
  exit
}

if [ $# -ge 1 ]; then
  deb=$(realpath "$1")
else
  echo "building the package with scripts/package.sh ..."
  if ! deb=$("$repo/scripts/package.sh" "$scratch/out" | tail -n 1) || [ ! -f "$deb" ]; then
    fail "scripts/package.sh builds a package"
    finish
  fi
fi
if [ ! -f "$deb" ]; then
  fail "package exists" "$deb"
  finish
fi
echo "package: $deb"
project_version=$(sed -n 's/^project(Vellora VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")

# --- contents --------------------------------------------------------------
listing=$(dpkg-deb -c "$deb")
expected=(
  ./usr/bin/vellora
  ./usr/bin/vellora-cli
  ./usr/share/applications/vellora.desktop
  ./usr/share/icons/hicolor/scalable/apps/vellora.svg
  ./usr/share/man/man1/vellora.1.gz
  ./usr/share/man/man1/vellora-cli.1.gz
  ./usr/share/doc/vellora/copyright
  ./usr/share/doc/vellora/changelog.Debian.gz
  ./usr/share/bash-completion/completions/vellora-cli
)
for size in 16 24 32 48 64 128 256; do
  expected+=("./usr/share/icons/hicolor/${size}x${size}/apps/vellora.png")
done
missing=()
for path in "${expected[@]}"; do
  grep -q " $path\$" <<<"$listing" || missing+=("$path")
done
if [ ${#missing[@]} -eq 0 ]; then pass "contents: every expected file"; else fail "contents" "missing ${missing[*]}"; fi

# Everything root's, programs executable, nothing else.
odd=$(awk '$2 != "root/root" { print $6 }
           $1 ~ /^-/ && $6 ~ /^\.\/usr\/bin\// && $1 != "-rwxr-xr-x" { print $6 }
           $1 ~ /^-/ && $6 !~ /^\.\/usr\/bin\// && $1 != "-rw-r--r--" { print $6 }
           $1 ~ /^d/ && $1 != "drwxr-xr-x" { print $6 }' <<<"$listing")
if [ -z "$odd" ]; then pass "contents: owners and modes"; else fail "contents: owners and modes" "$odd"; fi

# --- control fields --------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
bad_fields=()
[ "$(field Package)" = vellora ] || bad_fields+=("Package=$(field Package)")
[ "$(field Section)" = graphics ] || bad_fields+=("Section=$(field Section)")
[ "$(field Priority)" = optional ] || bad_fields+=("Priority=$(field Priority)")
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || bad_fields+=("Architecture=$(field Architecture)")
case $(field Version) in "$project_version"-*) ;; *) bad_fields+=("Version=$(field Version), project $project_version") ;; esac
[ -n "$(field Maintainer)" ] || bad_fields+=("no Maintainer")
[ -n "$(field Installed-Size)" ] || bad_fields+=("no Installed-Size")
if [ ${#bad_fields[@]} -eq 0 ]; then pass "control fields"; else fail "control fields" "${bad_fields[*]}"; fi

depends=$(field Depends)
missing=()
for library in libpng libjpeg libqt6 libboost libc6; do
  grep -q "$library" <<<"$depends" || missing+=("$library")
done
if [ -n "$depends" ] && [ ${#missing[@]} -eq 0 ]; then
  pass "Depends names the linked libraries"
else
  fail "Depends names the linked libraries" "missing ${missing[*]} in: $depends"
fi

# --- lintian ---------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian_output=$(lintian --tag-display-limit 0 "$deb" 2>&1)
  [ -n "$lintian_output" ] && sed 's/^/      lintian: /' <<<"$lintian_output"
  errors=$(grep -c '^E: ' <<<"$lintian_output")
  if [ "$errors" -eq 0 ]; then pass "lintian: no error"; else fail "lintian" "$errors errors"; fi
else
  echo "skip  lintian is not installed"
fi

# --- the unpacked programs ------------------------------------------------
root=$scratch/root
dpkg-deb -x "$deb" "$root"
unstripped=()
for program in "$root"/usr/bin/*; do
  readelf -S "$program" | grep -q '\.symtab' && unstripped+=("${program##*/}")
done
if [ ${#unstripped[@]} -eq 0 ]; then pass "programs stripped"; else fail "programs stripped" "${unstripped[*]}"; fi

unresolved=$(env -u LD_LIBRARY_PATH ldd "$root/usr/bin/vellora" "$root/usr/bin/vellora-cli" | grep 'not found')
if [ -z "$unresolved" ]; then pass "every library found on the system"; else fail "libraries" "$unresolved"; fi

cli=$root/usr/bin/vellora-cli
version_text=$(cd "$scratch" && env -u LD_LIBRARY_PATH "$cli" --version 2>&1)
if [ "$version_text" = "vellora-cli $project_version" ]; then
  pass "vellora-cli --version"
else
  fail "vellora-cli --version" "said '$version_text'"
fi

# --- manual pages ---------------------------------------------------------
man_dir=$root/usr/share/man/man1
for page in vellora vellora-cli; do
  file=$man_dir/$page.1.gz
  # gzip -9n: no name, no time stamp, best compression (flag byte 0, time 0, XFL 2).
  header=$(od -An -tx1 -N9 "$file" 2>/dev/null | tr -d ' \n')
  if [ "$header" = 1f8b08000000000002 ]; then pass "$page.1: gzip -9n"; else fail "$page.1: gzip -9n" "header $header"; fi
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null)
  rendered=$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null)
  if [ -z "$warnings" ] && grep -q '^NAME' <<<"$rendered"; then
    pass "$page.1: renders without warnings"
  else
    fail "$page.1: renders without warnings" "$warnings"
  fi
done

# Every option in the program's own help is in its manual page and in its
# completion, so neither falls behind the program.
cli_page=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$man_dir/vellora-cli.1.gz" 2>/dev/null)
completion=$root/usr/share/bash-completion/completions/vellora-cli
help_options=$(env -u LD_LIBRARY_PATH "$cli" --help | grep -oE '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
undocumented=()
uncompleted=()
for option in $help_options; do
  grep -qF -- "$option" <<<"$cli_page" || undocumented+=("$option")
  grep -qE -- "(^|[ \"])$option( |\$|\")" "$completion" || uncompleted+=("$option")
done
if [ -n "$help_options" ] && [ ${#undocumented[@]} -eq 0 ]; then
  pass "vellora-cli.1 documents every option of --help"
else
  fail "vellora-cli.1 documents every option of --help" "${undocumented[*]:-no options read}"
fi
if [ ${#uncompleted[@]} -eq 0 ]; then
  pass "completion offers every option of --help"
else
  fail "completion offers every option of --help" "${uncompleted[*]}"
fi

# Every key the program writes is in the manual page and in the completion.
(cd "$scratch" && env -u LD_LIBRARY_PATH "$cli" --save-settings "$scratch/written.ini" >/dev/null 2>&1)
keys=$(awk -F= '/^\[/ { gsub(/[][\r]/, ""); section = $0; next }
                /=/ { print section "." $1 }' "$scratch/written.ini" 2>/dev/null | sort -u)
missing_in_page=()
missing_in_completion=()
for key in $keys; do
  grep -qF -- "$key" <<<"$cli_page" || missing_in_page+=("$key")
  grep -qF -- "$key" "$completion" || missing_in_completion+=("$key")
done
if [ -n "$keys" ] && [ ${#missing_in_page[@]} -eq 0 ] && [ ${#missing_in_completion[@]} -eq 0 ]; then
  pass "every settings key documented and completed"
else
  fail "every settings key documented and completed" \
    "${keys:+page: ${missing_in_page[*]}; completion: ${missing_in_completion[*]}}"
fi

# --- bash completion --------------------------------------------------------
if bash -n "$completion"; then pass "completion: bash -n"; else fail "completion: bash -n"; fi

# What completing a few lines offers, the words split as bash splits them.
cat >"$scratch/complete.sh" <<'DRIVER'
source "$1"
shift
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
_vellora_cli vellora-cli
printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
DRIVER
complete_line() {  # words of the command line; the last one is being completed
  # The formats and devices are asked of the program itself.
  PATH="$root/usr/bin:$PATH" bash "$scratch/complete.sh" "$completion" "$@" 2>&1
}
check_completion() {  # expected offer, then the words
  local expected=$1
  shift
  local offered
  offered=$(complete_line "$@")
  if [ "$offered" = "$expected" ]; then
    pass "completion: $*"
  else
    fail "completion: $*" "offered '$offered', expected '$expected'"
  fi
}
check_completion "auto azw3 cbz epub folder kepub mobi pdf " vellora-cli --format ""
check_completion "epub " vellora-cli --format = e
check_completion "both rotate split " vellora-cli --spreads ""
check_completion "4 8 " vellora-cli --png-bits ""
check_completion "--png-bits " vellora-cli --png
check_completion "output.format= " vellora-cli --set output.form
check_completion "false true " vellora-cli --set ImageProcessing.rightToLeft = ""
mkdir -p "$scratch/src/Volume 1" "$scratch/src/Volume 2/Extras"
check_completion "Volume 1/ Volume 2/ " vellora-cli "$scratch/src" -x Vol
check_completion "Volume 2/Extras/ " vellora-cli "$scratch/src" --exclude "Volume 2/"

finish
