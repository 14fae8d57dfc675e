#!/usr/bin/env bash
# Configures and builds the project:
#   scripts/build.sh [Release|Debug|RelWithDebInfo] [build dir] [target...]
# Without targets everything is built (libraries, program, tests, benchmarks);
# with targets only those and what they need.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-RelWithDebInfo}
dir=${2:-$root/build}
shift $(( $# >= 2 ? 2 : $# ))
targets=()
for t in "$@"; do targets+=(--target "$t"); done
jobs=${BUILD_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$dir" -j "$jobs" "${targets[@]}"
