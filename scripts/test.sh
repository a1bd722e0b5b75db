#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite. Then, each
# in its own build folder, the suite again built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and the threaded batch tests built with
# ThreadSanitizer. VELLORA_SANITIZERS=0 skips the sanitizer runs.
# Build folders: $VELLORA_BUILD_DIR (default build), and beside it the same
# name followed by -asan and -tsan.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
started=$SECONDS
build=${VELLORA_BUILD_DIR:-build}

# This is the CI's entry point (.ci/run), and a CI machine need not set CI
# itself. With CI set, a test that needs a tool or the shared corpus
# (tests/support/test_requirements.h) fails where it is missing instead of
# skipping. setup.sh has installed the tools just before; CI=0 runs the
# suite on a machine without the corpus.
export CI=${CI:-1}

scripts/setup.sh
VELLORA_BUILD_DIR=$build scripts/build.sh
ctest --test-dir "$build" --output-on-failure -j "$jobs"
echo "== plain build and tests: $((SECONDS - started)) s"

if [ "${VELLORA_SANITIZERS:-1}" = 0 ]; then
  exit 0
fi

# The sanitizer builds leave out the window and the benchmark tools, and use
# -O1: quick to compile, and the checked code still runs at a fair speed.
# GCC's maybe-uninitialized analysis misfires on the instrumented code (in
# Boost's optional, for one); the plain build keeps the warning.
configure_sanitized() {
  cmake -S . -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1 -Wno-maybe-uninitialized" \
    -DVELLORA_SANITIZE="$2" -DVELLORA_BUILD_GUI=OFF -DVELLORA_BUILD_BENCH=OFF >/dev/null
}

# Any report fails the run: the checks abort instead of going on.
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export LSAN_OPTIONS="suppressions=$(pwd)/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1

configure_sanitized "$build-asan" address,undefined
cmake --build "$build-asan" -j "$jobs"
ctest --test-dir "$build-asan" --output-on-failure -j "$jobs"
echo "== address and undefined-behaviour checks: $((SECONDS - started)) s"

# The threaded code: the run with its workers, page queue and crushing pass.
# The tables of file-system faults and reruns run whole conversions on the
# same threads the other run tests use, a hundred times over: the address
# checks above run them; here they would only repeat what those tests show.
configure_sanitized "$build-tsan" thread
cmake --build "$build-tsan" -j "$jobs" --target batch_tests
"$build-tsan/tests/batch_tests" --gtest_filter='-*OutputRootFaults*:*RerunTest*:*SourceReadFaults*'

echo "== thread checks: $((SECONDS - started)) s"
