#!/usr/bin/env bash
# Runs a program on a private X server: starts Xvfb on a display number it picks itself
# (-displayfd, so two runs never race for one number), runs the program with the xcb
# platform on it, and stops the server it started. The program's exit code is the result.
# With --openbox the windows are managed by openbox, started once the server is up; the
# program runs once openbox has taken over the screen.
# Usage: with_xvfb.sh [--openbox] PROGRAM [ARGS...]
set -euo pipefail
command -v Xvfb >/dev/null || { echo "with_xvfb.sh: Xvfb is not installed (package xvfb)" >&2; exit 1; }
window_manager=
if [ "${1:-}" = --openbox ]; then
  window_manager=openbox
  shift
  command -v openbox >/dev/null || { echo "with_xvfb.sh: openbox is not installed (package openbox)" >&2; exit 1; }
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-xvfb.XXXXXX")
xvfb_pid=
wm_pid=
stop() {
  [ -z "$wm_pid" ] || { kill "$wm_pid" 2>/dev/null; wait "$wm_pid" 2>/dev/null || true; }
  [ -z "$xvfb_pid" ] || { kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null || true; }
  rm -rf "$work"
}
trap stop EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
# Xvfb writes the number once it accepts connections; a server that dies closes the pipe.
if ! read -r -t 60 number <"$work/display" || [ -z "$number" ]; then
  echo "with_xvfb.sh: Xvfb did not start:" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

if [ -n "$window_manager" ]; then
  # openbox runs its start-up command once it manages the screen; a failed start closes the
  # pipe unwritten.
  mkfifo "$work/wm-ready"
  DISPLAY=":$number" openbox --sm-disable \
    --startup "sh -c 'echo up >$work/wm-ready'" >"$work/wm.log" 2>&1 &
  wm_pid=$!
  if ! read -r -t 60 ready <"$work/wm-ready" || [ -z "$ready" ]; then
    echo "with_xvfb.sh: openbox did not start:" >&2
    cat "$work/wm.log" >&2
    exit 1
  fi
fi

set +e
DISPLAY=":$number" QT_QPA_PLATFORM=xcb WAYLAND_DISPLAY= "$@"
status=$?
set -e
exit "$status"
