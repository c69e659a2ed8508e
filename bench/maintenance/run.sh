#!/usr/bin/env bash
# Mailbox maintenance on 100,000 messages of about 4 KB (a ~400 MB box file, 30 % of it
# deleted texts) in a temporary directory on the same disk as the copy it is compared with:
# statistics and the index check; compress in rounds (bench/rounds.sh) beside cp + sync of
# the box file, since compress flushes what it writes (each round starts from the same
# uncompressed pair, copied and flushed before the clock starts), and beside cp + sync + mv
# over a file as large, since compress also replaces the box file; peak memory of compress
# at two sizes; encrypt / decrypt throughput. Compress returns once the compressed pair is
# in place and lets the system free the original pair's blocks behind it (a wait for the
# disk on this one, mounted with discard): the first two rows time the call as its caller
# waits for it, the third the whole process, whose end waits for that freeing.
set -euo pipefail
bin=$BUILD_DIR/bench/maintenance/kestrel_maintenance_bench
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-maint-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

mb() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", n / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# The uncompressed pair as generated, under the name `big`, on disk before anything is timed.
fresh() {
  cp "$work/orig.IND" "$work/big.IND"
  cp "$work/orig.BOX" "$work/big.BOX"
  sync "$work/big.IND" "$work/big.BOX"
}
compress_ours() {
  fresh
  "$bin" compress "$work/big" | awk '{ print $2 }'
}
# The whole process: its start, the compress, and its end.
compress_process() {
  fresh
  rounds_time "$bin" compress "$work/big"
}
copy_peer() {
  rm -f "$work/copy.BOX"
  rounds_time sh -c "cp '$work/orig.BOX' '$work/copy.BOX' && sync '$work/copy.BOX'"
}
# The same work as compress's last step too: the copy replaces a file as large as the box
# (freeing its blocks, as the rename over the old box file does).
replace_peer() {
  rm -f "$work/copy.BOX"
  cp "$work/orig.BOX" "$work/victim.BOX"
  sync "$work/victim.BOX"
  rounds_time sh -c "cp '$work/orig.BOX' '$work/copy.BOX' && sync '$work/copy.BOX' && mv '$work/copy.BOX' '$work/victim.BOX'"
}

"$bin" generate "$work/orig" 100000 4096 30
fresh
echo "mailbox: 100000 messages, box file $(mb "$work/big.BOX") MB"
"$bin" stats "$work/big"
"$bin" check "$work/big"
rounds_header
rounds_row "compress (flushed)" compress_ours "cp + sync of the box file" copy_peer
echo "  goal: speed >= 0.9x of cp + sync"
rounds_row "compress (flushed)" compress_ours "cp + sync + mv over a box" replace_peer
rounds_row "compress, whole process" compress_process "cp + sync + mv over a box" replace_peer
"$bin" stats "$work/big"
"$bin" check "$work/big"

compressed_mb=$(mb "$work/big.BOX")
"$bin" generate "$work/small" 10000 4096 30
echo "peak memory of compress, 10000 messages: $("$bin" compress "$work/small" | sed 's/.*peak memory //')"
fresh
echo "peak memory of compress, 100000 messages: $("$bin" compress "$work/big" | sed 's/.*peak memory //')"

enc=$("$bin" encrypt "$work/big"); echo "$enc"
dec=$("$bin" decrypt "$work/big"); echo "$dec"
echo "cipher throughput on ${compressed_mb} MB: encrypt $(ratio "$compressed_mb" "$(echo "$enc" | awk '{print $2}')") MB/s, decrypt $(ratio "$compressed_mb" "$(echo "$dec" | awk '{print $2}')") MB/s"
