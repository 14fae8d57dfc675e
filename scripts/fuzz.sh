#!/usr/bin/env bash
# Builds and runs one fuzz target (libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) for a given time. Never run by CI.
#
#   scripts/fuzz.sh <target> [seconds] [libFuzzer options...]
#   scripts/fuzz.sh fuzz_gcode 300
#   scripts/fuzz.sh fuzz_framing 120 -max_len=40000
#
# Targets: fuzz_gcode, fuzz_received_lines, fuzz_framing. The build goes to
# build-fuzz/ (FUZZ_BUILD_DIR), the growing corpus to build-fuzz/corpus/<name>
# (seeded from fuzz/corpus/<name>), and an input that fails to
# build-fuzz/crashes/<target>/. Replay one with: build-fuzz/fuzz/<target> <file>
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: scripts/fuzz.sh <fuzz_gcode|fuzz_received_lines|fuzz_framing> [seconds] [options...]}
seconds=${2:-60}
shift $(( $# >= 2 ? 2 : 1 ))
dir=${FUZZ_BUILD_DIR:-$root/build-fuzz}
jobs=${BUILD_JOBS:-$(nproc)}

# The project's own packages, then clang and its libFuzzer runtime.
bash "$root/scripts/install-deps.sh"
missing=()
for p in clang libclang-rt-14-dev; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
if ((${#missing[@]} > 0)); then
  echo "Installing: ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DQCNC_FUZZ=ON -DQCNC_BUILD_TESTS=OFF -DQCNC_BUILD_BENCH=OFF -DQCNC_CHECK_HEADERS=OFF >/dev/null
cmake --build "$dir" -j "$jobs" --target "$target"

name=${target#fuzz_}
corpus=$dir/corpus/$name
crashes=$dir/crashes/$target
mkdir -p "$corpus" "$crashes"
cp -n "$root"/fuzz/corpus/"$name"/* "$corpus"/ 2>/dev/null || true

# Leaks count as failures. A small quarantine: the model reserves tables of
# megabytes per input, which would otherwise wait there and be paid for again
# page by page.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:quarantine_size_mb=32}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

# Programs of a few kilobytes (subprograms, long lines, many words) are what
# the G-code parser must take; libFuzzer's own limit would stay near the size
# of the seeds, and grow from there only after long stretches without news,
# which at this target's pace never come. Explicit options win.
options=()
if [[ "$target" == fuzz_gcode ]]; then
  case " $* " in *" -max_len="*) ;; *) options+=(-max_len=8192) ;; esac
  case " $* " in *" -len_control="*) ;; *) options+=(-len_control=0) ;; esac
fi
"$dir/fuzz/$target" "$corpus" -max_total_time="$seconds" -artifact_prefix="$crashes/" \
  -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 "${options[@]}" "$@"
