#!/usr/bin/env bash
# Builds the test configuration (AddressSanitizer + UndefinedBehaviorSanitizer) and runs
# every test; then builds the non-visual code and the engine's windows under
# ThreadSanitizer and runs the thread tests again; then runs the ripper's jitter reader
# over thousands of generated drives in an optimised build; then runs every fuzz target
# briefly from its seed corpus. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh test

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
# Qt's own leaks at exit are not ours to chase; everything else ASan finds fails the run.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$PWD/tests/support/lsan.supp:print_suppressions=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# Benchmarks are built (not run) so they keep compiling; they are run by hand in a Release build.
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=address,undefined -DQV_BUILD_BENCH=ON >/dev/null
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --no-tests=error

export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/support/tsan.supp}
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQV_SANITIZE=thread -DQV_BUILD_GUI=OFF -DQV_BUILD_ENGINE_WINDOWS=ON >/dev/null
cmake --build build/tsan -j "$jobs"
ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L thread

# The jitter reader's property over 4,000 generated drives and discs, four series of 1,000
# side by side. Under the sanitizers above a drive costs some twenty times as much, and the
# test build runs 100.
cmake -S . -B build/gen -G Ninja -DCMAKE_BUILD_TYPE=Release -DQV_BUILD_GUI=OFF -DQV_BUILD_BENCH=OFF >/dev/null
cmake --build build/gen -j "$jobs" --target ripper_overlap_reader_property_test
pids=()
for series in 1 2 3 4; do
  QV_READER_SEED=$series QV_READER_DRIVES=1000 build/gen/tests/ripper/ripper_overlap_reader_property_test \
    --gtest_brief=1 &
  pids+=($!)
done
for pid in "${pids[@]}"; do wait "$pid"; done

# A short run of each libFuzzer target (clang build); tools/run-fuzzers.sh -n N runs longer.
# The jitter reader's target rips a whole small disc per input (up to a minute under the
# sanitizers): it gets fewer runs and more time for each.
QV_FUZZ_JOBS=$jobs QV_FUZZ_SKIP=overlap_reader tools/run-fuzzers.sh -b build/fuzz -n 2000
QV_FUZZ_JOBS=$jobs QV_FUZZ_TIMEOUT=180 tools/run-fuzzers.sh -b build/fuzz -n 150 overlap_reader
