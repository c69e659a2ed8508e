#!/usr/bin/env bash
# Receive benchmark: the front end's receive (fetch, decode, rules, append with index
# record, identifiers, all flushed to disk) against mpop delivering to an mbox file and to
# a maildir, from the same local Dovecot in the same run. Every client fetches the same
# mailbox and leaves it on the server; an untimed mpop pass first lets Dovecot build its
# index and set its flags, so that no timed client pays for that.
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
command -v mpop >/dev/null || { echo "mpop is not installed (scripts/packages/test.txt)" >&2; exit 1; }

work=$(mktemp -d /tmp/kestrel-bench-receive.XXXXXX)
chmod 755 "$work"
server=$work/server
cleanup() {
  bash "$root/scripts/test-servers/dovecot.sh" stop "$server" >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT
bash "$root/scripts/test-servers/dovecot.sh" start "$server" >/dev/null
# shellcheck disable=SC1091
. "$server/env"

mpop_args=(--host=127.0.0.1 --port="$PLAIN_PORT" --tls=off --auth=user --user="$POP3_USER"
  --passwordeval="echo $POP3_PASSWORD" --keep=on --only-new=on --received-header=off -q)
mpop_run() {  # mpop_run DELIVERY UIDLS
  mpop "${mpop_args[@]}" --uidls-file="$2" --delivery="$1"
}

# measure NAME COMMAND...: prints "seconds maxrss_kb" of one run.
measure() {
  local out=$work/time.txt
  /usr/bin/time -f "%e %M" -o "$out" "$@" >/dev/null 2>"$work/stderr.txt" || {
    echo "$1 failed:" >&2; cat "$work/stderr.txt" >&2; exit 1; }
  cat "$out"
}

run_case() {  # run_case COUNT BYTES LABEL
  local count=$1 bytes=$2 label=$3
  rm -rf "$MAILDIR"/cur/* "$MAILDIR"/new/* "$MAILDIR"/dovecot* 2>/dev/null || true
  bash "$root/scripts/test-servers/dovecot.sh" load "$server" "$count" "$bytes"
  mpop_run "mbox,$work/warm.mbox" "$work/warm.uidls"
  rm -f "$work/warm.mbox" "$work/warm.uidls"
  local total_mb
  total_mb=$(du -sm "$MAILDIR" | cut -f1)

  rm -rf "$work/k"; mkdir "$work/k"
  "$setup_tool" "$work/k" 127.0.0.1 "$PLAIN_PORT" "$POP3_USER" "$POP3_PASSWORD"
  read -r k_s k_rss < <(measure "$kestrel" -d "$work/k" receive)
  local got
  got=$("$kestrel" -d "$work/k" list inbox | wc -l)
  [ "$got" -eq "$count" ] || { echo "kestrel filed $got of $count" >&2; exit 1; }

  rm -f "$work/m.mbox" "$work/m.uidls"; : >"$work/m.mbox"
  read -r m_s m_rss < <(measure mpop "${mpop_args[@]}" --uidls-file="$work/m.uidls" --delivery="mbox,$work/m.mbox")
  rm -rf "$work/md" "$work/md.uidls"; mkdir -p "$work/md"/{cur,new,tmp}
  read -r d_s d_rss < <(measure mpop "${mpop_args[@]}" --uidls-file="$work/md.uidls" --delivery="maildir,$work/md")

  awk -v label="$label" -v n="$count" -v mb="$total_mb" -v ks="$k_s" -v kr="$k_rss" \
      -v ms="$m_s" -v mr="$m_rss" -v ds="$d_s" -v dr="$d_rss" 'BEGIN {
    printf "%s: %d messages, %d MB on the server\n", label, n, mb
    printf "  %-22s %8s %10s %9s %10s\n", "client", "seconds", "msgs/s", "MB/s", "maxrss KB"
    printf "  %-22s %8.2f %10.0f %9.1f %10d\n", "kestrel receive", ks, n/ks, mb/ks, kr
    printf "  %-22s %8.2f %10.0f %9.1f %10d\n", "mpop -> mbox", ms, n/ms, mb/ms, mr
    printf "  %-22s %8.2f %10.0f %9.1f %10d\n", "mpop -> maildir", ds, n/ds, mb/ds, dr
    printf "  kestrel / mpop mbox rate: %.2fx   kestrel / mpop maildir rate: %.2fx\n", ms/ks, ds/ks
  }'
}

run_case "$small" 4096 "small (~4 KB)"
run_case "$large" 1048576 "large (~1 MB)"
