#!/usr/bin/env bash
# POP3 receive benchmark: a sandboxed Dovecot on loopback holding N messages; Kestrel's
# client fetches them all in one session (plain, and implicit TLS) and files each as a
# file flushed to disk; mpop, a command-line POP3 client, does the same into a Maildir,
# where it fsyncs every message too. Alternating rounds (bench/rounds.sh). Messages stay
# on the server, so every run fetches the same mailbox. Builds nothing: bench/run builds
# into $BUILD_DIR first. Needs root (the sandbox's mail uid).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
bench=$build/bench/pop3/pop3_bench
count=${POP3_BENCH_MESSAGES:-2000}
size=${POP3_BENCH_BYTES:-4096}
# shellcheck source=../rounds.sh
. "$here/../rounds.sh"

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { bash "$root/scripts/test-servers/dovecot.sh" stop "$work/server" >/dev/null; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/test-servers/dovecot.sh" start "$work/server" >/dev/null
bash "$root/scripts/test-servers/dovecot.sh" load "$work/server" "$count" "$size"
# shellcheck disable=SC1091
. "$work/server/env"

fresh() { rm -rf "$work/out"; mkdir -p "$work/out"/{cur,new,tmp}; }
files() { find "$work/out" -type f | wc -l; }
filed_all() { [ "$(files)" = "$count" ] || { echo "$1 filed $(files) of $count" >&2; return 1; }; }

kestrel_run() {  # security port host
  fresh
  rounds_time "$bench" "$3" "$2" "$1" "$CA_FILE" "$POP3_USER" "$POP3_PASSWORD" "$work/out/new"
  filed_all kestrel
}
mpop_run() {  # tls-options...
  fresh
  rm -f "$work/uidls"
  rounds_time mpop --host=127.0.0.1 --auth=user --user="$POP3_USER" --passwordeval="echo $POP3_PASSWORD" \
    --keep=on --only-new=off --uidls-file="$work/uidls" --delivery=maildir,"$work/out" \
    --quiet "$@" </dev/null
  filed_all mpop
}
kestrel_plain() { kestrel_run none "$POP3_PORT" 127.0.0.1; }
mpop_plain() { mpop_run --port="$POP3_PORT" --tls=off; }
kestrel_tls() { kestrel_run tls "$POP3S_PORT" localhost; }
mpop_tls() { mpop_run --port="$POP3S_PORT" --tls=on --tls-starttls=off --tls-trust-file="$CA_FILE" --host=localhost; }

echo "$count messages of about $size bytes, each flushed to disk on both sides"
rounds_header
rounds_row "POP3 plain" kestrel_plain "mpop -> maildir" mpop_plain
rounds_row "POP3 implicit TLS" kestrel_tls "mpop -> maildir" mpop_tls
