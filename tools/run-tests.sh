#!/usr/bin/env bash
# Sets everything up and runs every test, cheapest check first: formatting,
# the release build (GCC) and its tests, the sanitizer build (clang) and its
# tests, a short fuzzing run, then the Debian package and the Windows command
# line. Build settings live in CMakePresets.json.
#
#   LANTERWICK_JOBS=N   parallel jobs (default 2)
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=${LANTERWICK_JOBS:-2}
start=$SECONDS
# Besides the wall clock, the CPU seconds (user + system) the commands run
# so far have used: on a busy machine the wall clock says little.
times_file=$(mktemp)
trap 'rm -f "$times_file"' EXIT
step() {
  times >"$times_file"  # in this shell: a subshell would see only itself
  printf '== %s (at %ds, %ss CPU)\n' "$1" $((SECONDS - start)) \
    "$(awk 'NR == 2 { t = 0
      for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] }
      printf "%d", t }' "$times_file")"
}

step "formatting (clang-format, the committed .clang-format)"
# The project's own C++ sources; build trees are never in the list.
# Patterns in .clang-format-ignore (one glob a line, # comments) are skipped,
# as newer clang-format versions do by themselves.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -t sources < <(git ls-files -- '*.cpp' '*.h' '*.cc' '*.hpp')
else
  mapfile -t sources < <(find . \( -name 'build*' -prune \) -o -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) \
    -print | sed 's|^\./||' | sort)
fi
ignored=()
if [ -f .clang-format-ignore ]; then
  mapfile -t ignored < <(sed -e 's/#.*//' -e 's/[[:space:]]*$//' \
    .clang-format-ignore | grep -v '^$' || true)
fi
checked=()
for f in "${sources[@]}"; do
  [ -f "$f" ] || continue  # deleted but not yet committed
  skip=0
  for pattern in "${ignored[@]}"; do
    # shellcheck disable=SC2053  # the pattern is a glob on purpose
    [[ $f == $pattern ]] && skip=1 && break
  done
  [ $skip -eq 1 ] || checked+=("$f")
done
# A file at a time, one a core; each prints its name when it is off.
unformatted=()
if [ ${#checked[@]} -ne 0 ]; then
  mapfile -t unformatted < <(printf '%s\0' "${checked[@]}" |
    xargs -0 -n 8 -P "$jobs" sh -c 'for f; do
      clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || echo "$f"
    done' sh | sort)
fi
if [ ${#unformatted[@]} -ne 0 ]; then
  echo "These files are not formatted as .clang-format asks:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "Format them with: clang-format -i FILE..." >&2
  exit 1
fi
echo "${#sources[@]} files formatted"

step "release build (GCC, warnings as errors)"
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$jobs"
# Tests run two a core: many wait on the programs they start and on the
# window system as much as they compute.
tests_jobs=$((jobs * 2))
step "tests"
ctest --preset dev -j "$tests_jobs"

# The second compiler: the sanitizer build is clang's, warnings as errors.
step "sanitizer build (clang, AddressSanitizer, UBSan)"
cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
step "tests under sanitizers"
ctest --preset asan -j "$tests_jobs"

if [ -f tests/fuzz/run-fuzz.sh ]; then
  step "short fuzzing run"
  # The targets are the sanitizer build's, already built.
  FUZZ_PRESET=asan bash tests/fuzz/run-fuzz.sh --short
fi
step "Debian package"
bash tools/test-package.sh   # the Debian package: build, validate, install, remove
step "Windows command line"
bash tools/test-windows.sh   # lanterwick-annotate.exe: cross build, tests under wine
step "all tests passed"
