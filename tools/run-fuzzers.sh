#!/usr/bin/env bash
# Runs the libFuzzer targets of a fuzz build for a given number of executions each.
#   tools/run-fuzzers.sh [-b build-dir] [-n runs] [target...]
# The build dir defaults to build/fuzz (configured and built here when missing), runs to
# 1000; without target names every fuzz_* target runs, one after the other. Each starts
# from its seed corpus in tests/fuzz/corpus/<target>/ (copied, so new inputs stay out of
# the tree); crashes land in <build-dir>/fuzz-crashes/. Exits non-zero when any target fails.
# QV_FUZZ_SKIP names targets (space-separated) left out of a run without target names;
# QV_FUZZ_TIMEOUT is the seconds one input may take (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/fuzz
runs=1000
while getopts "b:n:" opt; do
  case $opt in
    b) build=$OPTARG ;;
    n) runs=$OPTARG ;;
    *) exit 2 ;;
  esac
done
shift $((OPTIND - 1))

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_FUZZ=ON \
    -DQV_BUILD_GUI=OFF -DQV_BUILD_BENCH=OFF >/dev/null
fi
cmake --build "$build" --target fuzzers -j "${QV_FUZZ_JOBS:-$(nproc)}" >/dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for bin in "$build"/tests/fuzz/fuzz_*; do
    name=$(basename "$bin" | sed 's/^fuzz_//')
    case " ${QV_FUZZ_SKIP:-} " in *" $name "*) echo "fuzz_$name: skipped"; continue ;; esac
    if [ -f "$bin" ] && [ -x "$bin" ]; then targets+=("$name"); fi
  done
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
crashes=$build/fuzz-crashes
mkdir -p "$crashes"
failed=0
for t in "${targets[@]}"; do
  bin=$build/tests/fuzz/fuzz_$t
  corpus=$(mktemp -d)
  if [ -d "tests/fuzz/corpus/$t" ]; then cp -r "tests/fuzz/corpus/$t/." "$corpus/"; fi
  log=$build/fuzz-$t.log
  if "$bin" -runs="$runs" -seed=1 -max_len=8192 -timeout="${QV_FUZZ_TIMEOUT:-20}" -rss_limit_mb=2048 \
       -artifact_prefix="$crashes/$t-" "$corpus" >"$log" 2>&1; then
    done_runs=$(grep -o 'Done [0-9]* runs' "$log" | tail -1 | grep -o '[0-9]*' || echo '?')
    echo "fuzz_$t: $done_runs runs, no faults"
  else
    echo "fuzz_$t: FAILED (see $log)"
    tail -30 "$log"
    failed=1
  fi
  rm -rf "$corpus"
done
exit $failed
