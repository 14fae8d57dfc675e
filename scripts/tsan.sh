#!/usr/bin/env bash
# Builds the tests of the controller, execution, tasks and ui folders with
# ThreadSanitizer and runs them with the project's suppressions
# (tests/support/tsan.supp). The distribution's Qt and Mesa are built without
# the detector: the locks of their own threads (Qt's thread pool and D-Bus
# thread, Mesa's renderer threads) are invisible to it, so what those
# libraries do themselves is left out (ignore_noninstrumented_modules), and
# the program's own code is watched. A race reported, or any other failure,
# fails the run. Never run by CI.
#
#   scripts/tsan.sh                 # all four folders
#   scripts/tsan.sh -R TestLinkFlow # ctest options after it
#
# The build goes to build-tsan/ (TSAN_BUILD_DIR); each test's report, if
# any, is in its output (ctest --output-on-failure).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=${TSAN_BUILD_DIR:-$root/build-tsan}
jobs=${BUILD_JOBS:-$(nproc)}
folders=(controller execution tasks ui)

bash "$root/scripts/install-deps.sh"
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQCNC_TSAN=ON \
  -DQCNC_BUILD_BENCH=OFF -DQCNC_CHECK_HEADERS=OFF >/dev/null
targets=()
for f in "${folders[@]}"; do targets+=(--target "tst_$f"); done
cmake --build "$dir" -j "$jobs" "${targets[@]}"

export QT_QPA_PLATFORM=offscreen
# A report makes the test program exit with 66; the history is long enough
# for the stacks of both sides of a race in the link's busy threads.
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp ignore_noninstrumented_modules=1 exitcode=66 history_size=4 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
pattern=$(IFS='|'; echo "^(${folders[*]})/")
cd "$dir"
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}" --timeout 900 -R "$pattern" "$@"
