#!/usr/bin/env bash
# The Debian package: builds it with CPack from the release build (preset
# dev), checks what it holds, validates its desktop file and AppStream
# metainfo, runs the unpacked programs, asks apt-get whether it would
# install, and then installs it for real, checks the installed programs and
# removes it again. A lanterwick package that is already installed (a
# developer's or a user's) is left alone: the real install and removal are
# skipped, and the script says so. Needs root (or sudo) for the real install.
#
#   bash tools/test-package.sh        (LANTERWICK_JOBS=N, default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh help2man desktop-file-utils appstream dpkg-dev \
  file man-db
jobs=${LANTERWICK_JOBS:-2}
start=$SECONDS
step() { printf '== package: %s (at %ds)\n' "$1" $((SECONDS - start)); }
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
apt_get() {
  DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=300 \
    -y -q "$@"
}

step "build and package"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' \
  build/CPackConfig.cmake)
deb=$PWD/build/package/lanterwick_${version}_amd64.deb
rm -f "$deb"
cpack --config build/CPackConfig.cmake >/dev/null
[ -f "$deb" ] || { echo "FAILED: no $deb" >&2; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes," \
  "installed size $(dpkg-deb -f "$deb" Installed-Size) KiB"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"

tmp=$(mktemp -d)
installed=0 # set once this script installs the package: only then removed
cleanup() {
  if [ "$installed" -eq 1 ]; then
    step "removing the package"
    apt_get purge lanterwick >/dev/null || true
  fi
  rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() { echo "FAILED: $*" >&2; failures=$((failures + 1)); }

step "contents"
dpkg-deb -x "$deb" "$tmp/root"
expected=(
  usr/bin/lanterwick usr/bin/lanterwick-annotate
  usr/share/applications/lanterwick.desktop
  usr/share/metainfo/example.ombrelin.Lanterwick.metainfo.xml
  usr/share/man/man1/lanterwick-annotate.1.gz usr/share/man/man1/lanterwick.1.gz
  usr/share/doc/lanterwick/copyright
)
[ -f THIRD_PARTY.md ] && expected+=(usr/share/doc/lanterwick/THIRD_PARTY.md)
for size in 16 24 32 48 128 256; do
  expected+=("usr/share/icons/hicolor/${size}x${size}/apps/lanterwick.png")
done
for f in "${expected[@]}"; do
  [ -s "$tmp/root/$f" ] || fail "the package lacks /$f"
done
# The man page describes every option --help lists.
man_text=$(zcat "$tmp/root/usr/share/man/man1/lanterwick-annotate.1.gz")
for option in $(build/cli/lanterwick-annotate --help |
  grep -o -E '(^|[ ,])--?[a-zA-Z][-a-zA-Z]*' | tr -d ' ,' | sort -u); do
  grep -q -F -- "${option//-/\\-}" <<<"$man_text" ||
    fail "the man page lacks $option"
done
# Characters outside the locale come out as question marks.
if grep -q -F '??' <<<"$man_text"; then
  fail "the man page lost characters of --help"
fi

step "validators"
desktop-file-validate "$tmp/root/usr/share/applications/lanterwick.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net \
  "$tmp/root/usr/share/metainfo/example.ombrelin.Lanterwick.metainfo.xml" ||
  fail "appstreamcli validate"

# The programs under `root` (/ for the installed package): the annotator
# writes what the build's writes, the window program finds its libraries,
# man finds the annotator's page.
check_programs() {
  local root=$1 where=$2
  "$root/usr/bin/lanterwick-annotate" "$tmp/sample.txt" >"$tmp/actual" ||
    fail "the $where lanterwick-annotate failed"
  cmp -s "$tmp/expected" "$tmp/actual" ||
    fail "the $where lanterwick-annotate writes something else"
  [ "$("$root/usr/bin/lanterwick-annotate" --version)" = \
    "lanterwick-annotate $version" ] || fail "version of the $where program"
  if ldd "$root/usr/bin/lanterwick" | grep 'not found' >/dev/null; then
    fail "the $where window program misses libraries"
  fi
  MANPATH="$root/usr/share/man" man -w lanterwick-annotate >/dev/null 2>&1 ||
    fail "man lanterwick-annotate ($where)"
}
printf '中国银行行长说：“一起去重庆。”\nplain ASCII\n\n长长的路\n' >"$tmp/sample.txt"
build/cli/lanterwick-annotate "$tmp/sample.txt" >"$tmp/expected"

step "the unpacked programs"
check_programs "$tmp/root" unpacked

step "install with apt-get, simulated"
apt_get install --simulate "$deb" >/dev/null ||
  fail "apt-get would not install the package"

present=$(dpkg-query -W -f='${db:Status-Status} ${Version}' lanterwick \
  2>/dev/null || true)
if [ -n "$present" ] && [ "${present%% *}" != not-installed ]; then
  step "install SKIPPED: a lanterwick package is already here ($present);
   left alone, for this script removes only a package it installed"
else
  step "install with apt-get"
  installed=1 # from here on, even half-installed, it is ours to remove
  apt_get install "$deb" >/dev/null
  check_programs "" installed
fi

if [ "$failures" -ne 0 ]; then
  echo "package: $failures check(s) failed" >&2
  exit 1
fi
step "all package checks passed"
