#!/usr/bin/env bash
# Runs a command inside a private D-Bus session with an unlocked desktop keyring, in a
# throw-away home directory, and marks the run so that the keyring tests take part.
# Usage: with_keyring.sh COMMAND [ARGS...]
set -euo pipefail
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
export KESTREL_KEYRING_TEST=1
# dbus-run-session ends the bus and the keyring it started when the command ends.
exec timeout 300 dbus-run-session -- bash -c '
  printf "test-keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' keyring "$@"
