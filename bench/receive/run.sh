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
# Peak memory (maxrss) is the largest of the rounds. A last row runs both again once they
# have every message, when the work is comparing the known identifiers with the server's.
#
# A mailbox of 100,000 messages or more takes minutes to write and for Dovecot to index: it
# is kept between runs in $RECEIVE_MAILBOX_CACHE (/tmp/kestrel-bench-mailboxes unless set;
# set empty, never), one directory per count, size and version of the generator, moved into
# the server while it is used and back afterwards (a million messages of ~200 bytes take
# 4 GB of disk).
#   bench/receive/run.sh            10,000 messages of ~4 KB and 100 of ~1 MB
#   SMALL=N SMALL_BYTES=N LARGE=N bench/receive/run.sh
#                                   another count or size (LARGE=0: no large messages)
#   MPOP_ROWS="fsync eatmydata"     the rows against mpop (one of them alone at a size where
#                                   a round takes minutes)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
kestrel=$build/bin/kestrel-cli
setup_tool=$build/bench/receive/receive_bench_setup
small=${SMALL:-10000}
small_bytes=${SMALL_BYTES:-4096}
large=${LARGE:-100}
mpop_rows=${MPOP_ROWS:-fsync eatmydata}
cache=${RECEIVE_MAILBOX_CACHE-/tmp/kestrel-bench-mailboxes}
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
# Once each side has everything: a receive that finds nothing new, its known identifiers
# against the server's.
kestrel_again() {
  rounds_time /usr/bin/time -f %M -a -o "$work/kestrel-again.rss" "$kestrel" -d "$work/k" receive
}
mpop_again() {
  rounds_time /usr/bin/time -f %M -a -o "$work/mpop-again.rss" mpop "${mpop_args[@]}" \
    --uidls-file="$work/m.uidls" --delivery="mbox,$work/m.mbox"
}

largest() { sort -n "$1" | tail -1; }

# "~4 KB" for 4096.
size_label() {
  awk -v b="$1" 'BEGIN {
    if (b >= 1048576) printf "~%g MB", b / 1048576; else if (b >= 1024) printf "~%g KB", b / 1024
    else printf "~%d B", b }'
}

# The server's mailbox of COUNT messages of about BYTES: from the cache, or written and then
# fetched once by an untimed mpop (under eatmydata, which only makes it quicker) so that
# Dovecot has built its index and set its flags before any timed client comes.
kept=""  # the cache directory the server's mailbox goes back to
fill_server() {  # fill_server COUNT BYTES
  local key=""
  [ -z "$cache" ] || [ "$1" -lt 100000 ] ||
    key=$cache/$1-$2-$(md5sum "$root/scripts/test-servers/dovecot.sh" | cut -c1-12)
  rm -rf "$MAILDIR"
  if [ -n "$key" ] && [ -d "$key" ]; then
    mv "$key" "$MAILDIR"
  else
    empty_server_mailbox
    bash "$root/scripts/test-servers/dovecot.sh" load "$server" "$1" "$2"
    eatmydata mpop "${mpop_args[@]}" --uidls-file="$work/warm.uidls" --delivery="mbox,$work/warm.mbox"
    rm -f "$work/warm.mbox" "$work/warm.uidls"
  fi
  kept=$key
}
before_server_stop() {
  [ -n "$kept" ] || return 0
  mkdir -p "$cache"
  mv "$MAILDIR" "$kept"
  kept=""
}

run_case() {  # run_case COUNT BYTES
  count=$1
  local bytes=$2 label row
  label=$(size_label "$bytes")
  fill_server "$count" "$bytes"
  rm -f "$work"/*.rss
  echo "$label: $count messages, $(du -sm "$MAILDIR" | cut -f1) MB on the server"
  for row in $mpop_rows; do
    case $row in
      fsync) rounds_row "receive $count x $label" kestrel_run "mpop -> mbox (fsync)" mpop_run ;;
      eatmydata) rounds_row "receive $count x $label" kestrel_run "mpop -> mbox, no fsync" mpop_unflushed ;;
      *) echo "MPOP_ROWS: no row $row (fsync, eatmydata)" >&2; return 1 ;;
    esac
  done
  echo "  peak memory: kestrel $(largest "$work/kestrel.rss") KB, mpop $(largest "$work/mpop.rss") KB"
  rounds_row "receive $count again, none new" kestrel_again "mpop, none new" mpop_again
  echo "  peak memory: kestrel $(largest "$work/kestrel-again.rss") KB," \
    "mpop $(largest "$work/mpop-again.rss") KB"
  before_server_stop
}

rounds_header
run_case "$small" "$small_bytes"
[ "$large" -eq 0 ] || run_case "$large" 1048576
