#!/usr/bin/env bash
# Sets everything up and runs every test: the normal build, the sanitizer
# build and a short fuzzing run.
set -euo pipefail
cd "$(dirname "$0")/.."

bash tools/install-deps.sh
jobs=2

echo "== build (release, warnings as errors)"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DLANTERWICK_WERROR=ON \
  -DLANTERWICK_BUILD_BENCH=ON >/dev/null
cmake --build build -j"$jobs"
echo "== tests"
QT_QPA_PLATFORM=offscreen ctest --test-dir build -j"$jobs" --output-on-failure

echo "== sanitizer build (AddressSanitizer, UBSan)"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DLANTERWICK_SANITIZE=ON \
  -DLANTERWICK_WERROR=ON >/dev/null
cmake --build build-asan -j"$jobs"
echo "== tests under sanitizers"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan -j"$jobs" --output-on-failure

if [ -f tests/fuzz/run-fuzz.sh ]; then
  echo "== short fuzzing run"
  bash tests/fuzz/run-fuzz.sh --short
fi
echo "== all tests passed"
