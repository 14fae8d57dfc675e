#!/usr/bin/env bash
# Installs what is missing, builds a Release of the program (only the program
# and the libraries it links: no tests, no benchmarks) and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" Release "$root/build-release" QuorvelCNC
exec "$root/build-release/bin/QuorvelCNC" "$@"
