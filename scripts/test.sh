#!/usr/bin/env bash
# Installs what is missing, builds the project with its tests and runs them all.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" RelWithDebInfo "$root/build"
export QT_QPA_PLATFORM=offscreen
cd "$root/build"
ctest --output-on-failure -j "${TEST_JOBS:-$(nproc)}" --timeout 300 "$@"
