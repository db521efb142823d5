#!/usr/bin/env bash
# Sets up the machine, builds everything, runs the test suites, runs them again
# under the sanitizers, then builds the fuzz targets with clang and runs each
# for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc)
fuzz_seconds=${FUZZ_SECONDS:-20}

bash scripts/setup.sh

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$jobs"
ctest_log=build/ctest.log
(cd build && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$jobs") | tee "$ctest_log"

# The sanitizer builds take only the suites they run; the ThreadSanitizer build
# only those without Qt (Debian's Qt is not instrumented). Each suite runs as one
# process, bounded in time, and stops at the first report.
run_suite() { # <build dir> <seconds> <suite executable, relative to the build dir>
  local dir=$1 seconds=$2 suite=$3
  echo "sanitizer: $dir/$suite"
  QT_QPA_PLATFORM=offscreen timeout --kill-after=10 "$seconds" "$dir/$suite" --gtest_brief=1 \
    || { echo "sanitizer: $dir/$suite failed"; exit 1; }
}

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRIVIO_SANITIZE=address,undefined
cmake --build build-asan -j "$jobs" --target framework_tests dacore_tests daoracle_tests emulator_tests oci oci-admin \
  framework_gui_tests dacore_gui_tests oracle_gui_tests ui_tests ui_core_tests
for suite in tests/framework/framework_tests tests/dacore/dacore_tests tests/oracle/daoracle_tests \
             tests/emulator/emulator_tests tests/gui/framework_gui_tests tests/dacore_gui/dacore_gui_tests \
             tests/oracle_gui/oracle_gui_tests tests/ui/ui_tests tests/ui_core/ui_core_tests; do
  run_suite build-asan 900 "$suite"
done

export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUADRIVIO_SANITIZE=thread
cmake --build build-tsan -j "$jobs" --target daoracle_tests emulator_tests ui_core_tests oci oci-admin
for suite in tests/oracle/daoracle_tests tests/emulator/emulator_tests tests/ui_core/ui_core_tests; do
  run_suite build-tsan 900 "$suite"
done
echo "sanitizer: all suites ran clean"

CC=clang CXX=clang++ cmake -S . -B build-fuzz -DQUADRIVIO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build-fuzz -j "$jobs"

# Inputs as long as these targets' readers are ever given, so that deep nesting
# and long chains are reached (an animated cursor of thousands of steps on one
# large icon); 4 KiB for the rest.
max_len_of() {
  case $1 in
    fuzz_filter | fuzz_anifile) echo 262144 ;;
    *) echo 4096 ;;
  esac
}

# Memory beyond what a target's readers and conversions may make from such an
# input fails the run: in all (-rss_limit_mb) and in one allocation
# (-malloc_limit_mb). An animated cursor's conversions make at most 128 MB;
# the rest keep libFuzzer's default of 2 GB.
memory_limits_of() {
  case $1 in
    fuzz_anifile) echo "-rss_limit_mb=1024 -malloc_limit_mb=256" ;;
    *) ;;
  esac
}

for fuzzer in build-fuzz/tests/fuzz/fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  seeds="tests/fuzz/corpus/${name#fuzz_}"
  [ -d "$seeds" ] && cp -r "$seeds"/. "$corpus"/
  echo "fuzz: $name for ${fuzz_seconds}s"
  "$fuzzer" -max_total_time="$fuzz_seconds" -max_len="$(max_len_of "$name")" $(memory_limits_of "$name") \
    -print_final_stats=0 "$corpus" \
    2>"build-fuzz/$name.log" || { tail -n 60 "build-fuzz/$name.log"; exit 1; }
  rm -rf "$corpus"
done
echo "fuzz: all targets ran clean"

# Repeat the test count last, so that it is the closing line of the run.
summary=$(grep -E '^[0-9]+% tests passed, [0-9]+ tests failed out of [0-9]+' "$ctest_log" | tail -n 1)
total=$(sed -E 's/.* out of ([0-9]+).*/\1/' <<<"$summary")
failed=$(sed -E 's/.*passed, ([0-9]+) tests failed.*/\1/' <<<"$summary")
echo "tests: $((total - failed)) passed, $failed failed"
