#!/usr/bin/env bash
# Configures and builds the project: scripts/build.sh [Release|Debug|RelWithDebInfo] [build dir]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
type=${1:-RelWithDebInfo}
dir=${2:-$root/build}
jobs=${BUILD_JOBS:-$(nproc)}
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" ${CMAKE_EXTRA_ARGS:-} >/dev/null
cmake --build "$dir" -j "$jobs"
