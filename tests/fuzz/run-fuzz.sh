#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (in build-fuzz/) and runs each one
# from its seeds, two at a time, printing executions per second.
#
#   bash tests/fuzz/run-fuzz.sh --short          about 20 s per target
#   bash tests/fuzz/run-fuzz.sh --long SECONDS   SECONDS per target
#
# The corpus a run grows goes to a temporary directory; seeds/ holds only
# hand-written inputs. An input that fails a check or trips a sanitizer is
# saved as build-fuzz/findings/<target>-crash-*; replay it with
#   build-fuzz/tests/fuzz/fuzz_<target> FILE
# FUZZ_PRESET=asan uses the sanitizer build's targets (build-asan/), which
# the test command has built already; the "fuzz" preset (the default)
# builds them alone, optimised, for long runs.
set -euo pipefail
cd "$(dirname "$0")/../.."

usage() {
  echo "usage: $0 --short | --long SECONDS" >&2
  exit 2
}
case "${1:-}" in
  --short) seconds=20 ;;
  --long) [[ "${2:-}" =~ ^[0-9]+$ ]] || usage; seconds=$2 ;;
  *) usage ;;
esac

preset=${FUZZ_PRESET:-fuzz}
case "$preset" in
  fuzz) build=build-fuzz ;;
  asan) build=build-asan ;;
  *) echo "FUZZ_PRESET: fuzz or asan" >&2; exit 2 ;;
esac
cmake --preset "$preset" >/dev/null
targets=(table annotate utf8annotator userwords)
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_}"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$build/findings"
# One target; its line of figures, or its failure, goes to $work/$t.out.
run() {
  local t=$1 log="$work/$1.log"
  mkdir -p "$work/$t"
  # Seeds are read, new inputs written to the first (temporary) directory.
  if ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
     "$build/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 \
       -dict=tests/fuzz/fuzz.dict -print_final_stats=1 \
       -artifact_prefix="$build/findings/$t-" \
       "$work/$t" "tests/fuzz/seeds/$t" >"$log" 2>&1; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log")
    printf '%-14s %10s runs in %ss, %7s exec/s, corpus %s inputs\n' \
      "$t" "$runs" "$seconds" "$rate" "$(ls "$work/$t" | wc -l)" >"$work/$t.out"
  else
    { echo "fuzz_$t FAILED; its log ends:"; tail -n 40 "$log"; } >"$work/$t.out"
    return 1
  fi
}

# Two at a time, one a core; the figures in the targets' order.
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for t in "${targets[@]:i:2}"; do
    run "$t" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  for t in "${targets[@]:i:2}"; do
    if grep -q FAILED "$work/$t.out"; then cat "$work/$t.out" >&2; else cat "$work/$t.out"; fi
  done
done
exit "$status"
