#!/usr/bin/env bash
# Receive benchmark: the front end's receive (fetch, filing scan, rules, append with index
# record, identifiers) against mpop delivering to an mbox file, from the same local
# Dovecot, in alternating rounds (bench/rounds.sh). Every client fetches the same mailbox
# and leaves it on the server; an untimed mpop pass first lets Dovecot build its index and
# set its flags, so that no timed client pays for that. The mail goes to the disk (/tmp).
#
# Durability differs and both forms are shown: mpop fsyncs the mbox after every message;
# Kestrel flushes its mailboxes every 512 messages or 200 ms, before it records their
# identifiers (so a crash loses nothing and refetches nothing, see transfer/identifier_log.h).
# The second row of each size runs mpop under eatmydata, which turns its fsyncs into
# nothing: the same work without any flushing on mpop's side.
# Peak memory (maxrss) is the largest of the rounds.
#   bench/receive/run.sh            10,000 messages of ~4 KB and 100 of ~1 MB
#   SMALL=N LARGE=N bench/receive/run.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
kestrel=$build/bin/kestrel-cli
setup_tool=$build/bench/receive/receive_bench_setup
small=${SMALL:-10000}
large=${LARGE:-100}
for tool in "$kestrel" "$setup_tool"; do
  [ -x "$tool" ] || { echo "missing $tool (bench/run builds it)" >&2; exit 1; }
done
for peer in mpop eatmydata /usr/bin/time; do
  command -v "$peer" >/dev/null || { echo "$peer is not installed (scripts/packages/test.txt)" >&2; exit 1; }
done
# shellcheck source=../rounds.sh
. "$here/../rounds.sh"

# shellcheck source=dovecot_server.sh
. "$here/dovecot_server.sh"
dovecot_server receive

mpop_args=(--host=127.0.0.1 --port="$PLAIN_PORT" --tls=off --auth=user --user="$POP3_USER"
  --passwordeval="echo $POP3_PASSWORD" --keep=on --only-new=on --received-header=off -q)

# One run of each side; each prints its seconds and adds its maxrss (KB) to a file.
kestrel_run() {
  rm -rf "$work/k"; mkdir "$work/k"
  "$setup_tool" "$work/k" 127.0.0.1 "$PLAIN_PORT" "$POP3_USER" "$POP3_PASSWORD"
  rounds_time /usr/bin/time -f %M -a -o "$work/kestrel.rss" "$kestrel" -d "$work/k" receive
  local got
  got=$("$kestrel" -d "$work/k" list inbox | wc -l)
  [ "$got" -eq "$count" ] || { echo "kestrel filed $got of $count" >&2; return 1; }
}
mpop_into_mbox() {  # mpop_into_mbox [eatmydata]
  rm -f "$work/m.mbox" "$work/m.uidls"; : >"$work/m.mbox"
  rounds_time /usr/bin/time -f %M -a -o "$work/mpop.rss" "$@" mpop "${mpop_args[@]}" \
    --uidls-file="$work/m.uidls" --delivery="mbox,$work/m.mbox"
}
mpop_run() { mpop_into_mbox; }
mpop_unflushed() { mpop_into_mbox eatmydata; }

largest() { sort -n "$1" | tail -1; }

run_case() {  # run_case COUNT BYTES LABEL
  count=$1
  local bytes=$2 label=$3
  rm -rf "$MAILDIR"/cur/* "$MAILDIR"/new/* "$MAILDIR"/dovecot* 2>/dev/null || true
  bash "$root/scripts/test-servers/dovecot.sh" load "$server" "$count" "$bytes"
  mpop "${mpop_args[@]}" --uidls-file="$work/warm.uidls" --delivery="mbox,$work/warm.mbox"
  rm -f "$work/warm.mbox" "$work/warm.uidls" "$work"/*.rss
  echo "$label: $count messages, $(du -sm "$MAILDIR" | cut -f1) MB on the server"
  rounds_row "receive $count x $label" kestrel_run "mpop -> mbox (fsync)" mpop_run
  rounds_row "receive $count x $label" kestrel_run "mpop -> mbox, no fsync" mpop_unflushed
  echo "  peak memory: kestrel $(largest "$work/kestrel.rss") KB, mpop $(largest "$work/mpop.rss") KB"
}

rounds_header
run_case "$small" 4096 "~4 KB"
[ "$large" -eq 0 ] || run_case "$large" 1048576 "~1 MB"
