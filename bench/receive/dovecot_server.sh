# Sourced by the receive benchmarks: dovecot_server NAME makes a scratch directory $work
# (world-readable, as Dovecot's own processes must read below it), starts a private Dovecot
# in $work/server, reads its settings into the environment and stops it and removes $work
# when the script ends. Needs $root, the repository's root.
dovecot_server() {
  work=$(mktemp -d "/tmp/kestrel-bench-$1.XXXXXX")
  chmod 755 "$work"
  server=$work/server
  trap 'bash "$root/scripts/test-servers/dovecot.sh" stop "$server" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
  bash "$root/scripts/test-servers/dovecot.sh" start "$server" >/dev/null
  # shellcheck disable=SC1091
  . "$server/env"
}
