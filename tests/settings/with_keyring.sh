#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked desktop keyring, in a
# throw-away home directory, and marks the run so that the keyring tests take part. The
# keyring runs in the foreground of this script and is ended with it.
# Usage: with_keyring.sh COMMAND [ARGS...]
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export KESTREL_KEYRING_TEST=1
timeout 300 dbus-run-session -- bash -c '
  printf "test-keyring" | gnome-keyring-daemon --foreground --unlock --components=secrets >/dev/null 2>&1 &
  keyring=$!
  trap "kill $keyring 2>/dev/null; wait $keyring 2>/dev/null" EXIT
  # Wait (bounded) until the keyring owns its name on the bus; asking before that would
  # start a second, locked one.
  for _ in $(seq 100); do
    dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q true && break
    sleep 0.05
  done
  "$@"' keyring "$@"
