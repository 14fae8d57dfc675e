#!/usr/bin/env bash
# Installs what is missing, builds a Release and starts the program.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/install-deps.sh"
bash "$root/scripts/build.sh" Release "$root/build-release"
exec "$root/build-release/bin/QuorvelCNC" "$@"
