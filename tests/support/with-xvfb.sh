#!/usr/bin/env bash
# Runs a command against an X server of its own, on a display the server
# chose itself.
#
# xvfb-run -a looks for a free display number by the lock files in /tmp and
# starts the server after that look: two tests (or two suite runs) starting
# together can pick the same number, and one of them then talks to the
# other's server, is refused ("Authorization required") and aborts. Xvfb's
# -displayfd has the server take the first number it can bind and say which,
# once it accepts clients, so no two runs ever share one.
#
#   with-xvfb.sh [-s "server arguments"] command [arguments...]
set -uo pipefail

# -noreset: a server resets when its last client goes, and a client that
# connects meanwhile is refused; a program started after another one ended
# (a restart, the next test class of one executable) must find it there.
server_args=(-noreset -screen 0 1280x1024x24)
if [[ "${1:-}" == -s ]]; then
  read -r -a server_args <<<"$2"
  shift 2
fi
if [[ $# -eq 0 ]]; then
  echo "usage: $0 [-s \"server arguments\"] command [arguments...]" >&2
  exit 2
fi

state=$(mktemp -d)
xvfb=
cleanup() {
  if [[ -n "$xvfb" ]]; then
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
  fi
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

: >"$state/display"
Xvfb -displayfd 3 -nolisten tcp "${server_args[@]}" 3>"$state/display" 2>"$state/server.log" &
xvfb=$!

# The server writes the number once it accepts clients; on a loaded machine
# that may take a while, so the wait ends with the server, not with a clock.
display=
while [[ -z "$display" ]]; do
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "$0: Xvfb did not start:" >&2
    cat "$state/server.log" >&2
    exit 1
  fi
  read -r display <"$state/display" || display=
  [[ -n "$display" ]] || sleep 0.02
done

DISPLAY=":$display" "$@"
