# Sourced by the receive benchmarks: dovecot_server NAME makes a scratch directory $work
# (world-readable, as Dovecot's own processes must read below it), starts a private Dovecot
# in $work/server, reads its settings into the environment and stops it and removes $work
# when the script ends; a function before_server_stop, when the script defines one, runs
# first. Needs $root, the repository's root.
dovecot_server() {
  work=$(mktemp -d "/tmp/kestrel-bench-$1.XXXXXX")
  chmod 755 "$work"
  server=$work/server
  trap dovecot_server_end EXIT
  bash "$root/scripts/test-servers/dovecot.sh" start "$server" >/dev/null
  # shellcheck disable=SC1091
  . "$server/env"
}

dovecot_server_end() {
  if declare -F before_server_stop >/dev/null; then before_server_stop || true; fi
  bash "$root/scripts/test-servers/dovecot.sh" stop "$server" >/dev/null 2>&1 || true
  rm -rf "$work"
}

# empty_server_mailbox: the server's Maildir with nothing in it (a large one is removed
# whole: its names would not fit on a command line).
empty_server_mailbox() {
  rm -rf "$MAILDIR"
  mkdir -p "$MAILDIR"/{cur,new,tmp}
  chown -R 65534:65534 "$MAILDIR"
}
