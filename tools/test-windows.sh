#!/usr/bin/env bash
# The command line for Windows: cross-builds the core, lanterwick-annotate.exe
# and their tests with mingw-w64, runs the tests under wine, and checks the
# .exe against the Linux build: byte-identical output on the corpus, CR LF
# input, a Chinese file name, a console whatever its code page, a closed pipe.
#
#   bash tools/test-windows.sh        (LANTERWICK_JOBS=N, default 2)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

bash tools/install-deps.sh g++-mingw-w64-x86-64-posix wine64 googletest \
  python3 cmake make bsdutils
jobs=${LANTERWICK_JOBS:-2}
start=$SECONDS
step() { printf '== windows: %s (at %ds)\n' "$1" $((SECONDS - start)); }

build=$root/build-windows
export WINEDEBUG=-all WINEPREFIX=$build/wineprefix WINEDLLOVERRIDES="mscoree,mshtml="
wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)
wineserver=$(dirname "$wine")/wineserver
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || echo true)
tmp=$(mktemp -d)
# Ends the wine server of this prefix, which outlives the programs.
trap 'rm -rf "$tmp"; "$wineserver" -k 2>/dev/null || true' EXIT

# One wine server for the whole run (test discovery in the build runs the
# .exe files too), ended by the trap. By default it exits a few seconds
# after the last program, and a program started just then failed with
# "wine client error: recvmsg: Connection reset by peer" or hung.
mkdir -p "$build"
"$wineserver" -k 2>/dev/null || true
"$wineserver" -p 2>/dev/null || true
"$wine" wineboot --init >/dev/null 2>&1 || true

step "cross build (mingw-w64, static runtime)"
# The code generators come from the release build when there is one.
host_build=()
[ -f "$root/build/CMakeCache.txt" ] && host_build=(-DLANTERWICK_HOST_BUILD="$root/build")
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DLANTERWICK_BUILD_APP=OFF \
  -DLANTERWICK_WERROR=ON "${host_build[@]}" >/dev/null
cmake --build "$build" -j "$jobs"
exe=$build/cli/lanterwick-annotate.exe
# The Linux reference: the release build's when there is one (the test
# command has just made it), else the host build of the code generators.
reference=$root/build
[ -f "$reference/CMakeCache.txt" ] || reference=$build/host-tools
cmake --build "$reference" -j "$jobs" --target lanterwick-annotate
linux=$reference/cli/lanterwick-annotate

step "tests under wine"
# The checks of generated data against their sources run on the host, in
# the native build; here they would only repeat. A test that fails is run
# again (twice at most): the wine server now and then drops a client
# ("wine client error: recvmsg: Connection reset by peer"). The same tests
# run natively, once each, in the release and sanitizer builds.
ctest --test-dir "$build" -j "$jobs" --output-on-failure \
  --repeat until-pass:3 --exclude-regex '_matches_generator$'

step "the .exe against the Linux build"
failures=0
check() {  # check NAME EXPECTED ACTUAL
  if cmp -s "$2" "$3"; then
    echo "ok: $1"
  else
    echo "FAILED: $1 ($(cmp "$2" "$3" 2>&1 | head -1))" >&2
    failures=$((failures + 1))
  fi
}

# A self-contained .exe: no DLLs beyond the system's.
x86_64-w64-mingw32-objdump -p "$exe" | grep 'DLL Name' >"$tmp/imports"
if grep -v -i -E 'kernel32|msvcrt|user32|advapi32|shell32' "$tmp/imports" \
  >"$tmp/dlls"; then
  echo "FAILED: the .exe needs these DLLs: $(tr '\n' ' ' <"$tmp/dlls")" >&2
  failures=$((failures + 1))
else
  echo "ok: the .exe needs no DLLs beyond Windows' own"
fi

# Version information and manifest, as Explorer and the loader read them.
version=$("$wine" "$exe" --version | sed 's/.* //')
file_version=$(strings -el "$exe" | grep -A1 -x FileVersion | tail -1)
if [ "$file_version" = "$version" ] &&
  strings "$exe" | grep 'level="asInvoker"' >/dev/null; then
  echo "ok: version information $version and manifest"
else
  echo "FAILED: the .exe lacks its version information or manifest" >&2
  failures=$((failures + 1))
fi

corpus=${LANTERWICK_CORPUS:-$root/../shared/corpus}
if [ -d "$corpus" ]; then
  for f in "$corpus"/*.txt; do
    name=$(basename "$f")
    "$linux" "$f" >"$tmp/linux.out"
    "$wine" "$exe" "$f" >"$tmp/windows.out"
    check "corpus $name, byte for byte" "$tmp/linux.out" "$tmp/windows.out"
  done
  cat "$corpus"/*.txt >"$tmp/sample.txt"
else
  echo "skipped: the corpus comparison (no $corpus)"
  printf '中国银行行长说：“一起去重庆。”\nplain ASCII\n\n长长的路\n' >"$tmp/sample.txt"
fi
"$linux" "$tmp/sample.txt" >"$tmp/expected"

"$wine" "$exe" <"$tmp/sample.txt" >"$tmp/stdin.out"
check "standard input" "$tmp/expected" "$tmp/stdin.out"

sed 's/$/\r/' "$tmp/sample.txt" >"$tmp/crlf.txt"
"$wine" "$exe" "$tmp/crlf.txt" >"$tmp/crlf.out"
check "CR LF input gives the same LF output" "$tmp/expected" "$tmp/crlf.out"

cp "$tmp/sample.txt" "$tmp/注音 样本.txt"
"$wine" "$exe" "$tmp/注音 样本.txt" >"$tmp/named.out"
check "a file name with Chinese characters" "$tmp/expected" "$tmp/named.out"

# A line past the 8 MiB the annotator holds in memory goes through temporary
# files (in the user's TMP on Windows).
python3 - "$tmp/sample.txt" "$tmp/long.txt" <<'PY'
import sys
line = open(sys.argv[1], encoding='utf-8').read().replace('\n', '')
size = len(line.encode('utf-8'))
open(sys.argv[2], 'w', encoding='utf-8').write(line * (9_500_000 // size + 1))
PY
"$linux" "$tmp/long.txt" >"$tmp/long.expected"
"$wine" "$exe" <"$tmp/long.txt" >"$tmp/long.out"
check "an overlong line" "$tmp/long.expected" "$tmp/long.out"

# A missing Chinese-named file: the message names it in UTF-8.
status=0
"$wine" "$exe" "$tmp/缺少.txt" 2>"$tmp/missing.err" >/dev/null || status=$?
if [ "$status" -eq 1 ] &&
  grep -q '^lanterwick-annotate: .*缺少.txt' "$tmp/missing.err"; then
  echo "ok: a missing file is named in the message, by the program's name"
else
  echo "FAILED: missing file: status $status, $(cat "$tmp/missing.err")" >&2
  failures=$((failures + 1))
fi

# On a console (a pseudo-terminal, wide enough not to wrap) the text comes
# out right although the console's code page is 437, not UTF-8. The
# console's cursor sequences are taken out before comparing.
head -n 200 "$tmp/sample.txt" >"$tmp/short.txt"
"$linux" "$tmp/short.txt" >"$tmp/short.expected"
script -qec "stty cols 4000; '$wine' '$exe' '$tmp/short.txt'" /dev/null \
  >"$tmp/console.raw"
python3 - "$tmp/console.raw" "$tmp/console.out" <<'PY'
import re, sys
raw = open(sys.argv[1], 'rb').read()
text = re.sub(rb'\x1b\[(\d*)C', lambda m: b' ' * int(m.group(1) or 1), raw)
text = re.sub(rb'\x1b\[[0-9;?]*[A-Za-z]', b'', text).replace(b'\r', b'')
open(sys.argv[2], 'wb').write(text)
PY
check "a console with another code page shows UTF-8" "$tmp/short.expected" \
  "$tmp/console.out"

# Input that trickles in through a pipe: a finished pair comes out while the
# pipe stays open (the writer waits for it, at most a minute).
mkfifo "$tmp/trickle.fifo"
(
  printf '中国\n'
  for _ in $(seq 600); do
    [ -e "$tmp/got-pair" ] && break
    sleep 0.1
  done
  [ -e "$tmp/got-pair" ] || touch "$tmp/gave-up"
  printf '银行\n'
) | "$wine" "$exe" >"$tmp/trickle.fifo" &
{
  head -n 2 >"$tmp/trickle.first"
  touch "$tmp/got-pair"
  cat >/dev/null
} <"$tmp/trickle.fifo"
wait $!
printf '中国\n' | "$linux" >"$tmp/trickle.expected"
if [ ! -e "$tmp/gave-up" ] &&
  cmp -s "$tmp/trickle.expected" "$tmp/trickle.first"; then
  echo "ok: pairs come out while a pipe stays open"
else
  echo "FAILED: a pair waited for the pipe to close" >&2
  failures=$((failures + 1))
fi

# A reader that stops early: no message, exit status 0.
for _ in 1 2 3 4 5 6 7 8; do cat "$tmp/sample.txt"; done >"$tmp/big.txt"
set +o pipefail
"$wine" "$exe" "$tmp/big.txt" 2>"$tmp/pipe.err" | head -c 1000 >/dev/null
status=${PIPESTATUS[0]}
set -o pipefail
if [ "$status" -eq 0 ] && [ ! -s "$tmp/pipe.err" ]; then
  echo "ok: a closed pipe ends the run quietly"
else
  echo "FAILED: closed pipe: status $status, $(cat "$tmp/pipe.err")" >&2
  failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "windows: $failures check(s) failed" >&2
  exit 1
fi
step "all Windows checks passed"
