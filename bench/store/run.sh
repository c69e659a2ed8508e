#!/usr/bin/env bash
# Mail store figures in alternating rounds beside their peers (bench/rounds.sh):
#  - loading the header list (LoadHeads) of 10,000, 100,000 and 1,000,000 messages beside
#    cat(1) reading the index to /dev/null; Kestrel's figure is the load inside its process,
#    cat's the whole run of cat, its start-up (about a millisecond) included; below each, the
#    floor of that load measured on its own: the index read in the same blocks without making
#    heads, and filling as much fresh memory as the heads and their texts take;
#  - sorting 100,000 heads (no peer);
#  - marking 10,000 of 100,000 messages read beside cat of that index;
#  - moving 10,000 messages of about 4 KB to another mailbox (flushed) beside dd(1) copying
#    as many bytes of the box file with fdatasync.
# Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
bench="${BUILD_DIR:?}/bench/store/store_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
bench_scratch store 1500000

load_ours() { "$bench" load "$base"; }
load_peer() { rounds_time cat "$base.IND"; }
read_floor() { "$bench" read "$base"; }
fresh_floor() { "$bench" fresh "$base"; }
index_peer() { rounds_time cat "$work/dir/mail/in.IND"; }
unread_ours() { "$bench" unread "$work/dir" "$(next_round ours)"; }
# The number of this side's next round, counted in a file: the functions run in subshells.
next_round() {
  local n=$(($(cat "$work/round.$1" 2>/dev/null || echo 0) + 1))
  echo "$n" >"$work/round.$1"
  echo "$n"
}
move_ours() { "$bench" move "$work/dir" "$(next_round move)"; }
move_peer() {
  local bytes
  bytes=$(sed -n "$(next_round dd)p" "$work/moved-bytes")
  rm -f "$work/copy"
  rounds_time dd if="$work/dir/mail/in.BOX" of="$work/copy" bs=65536 \
    count=$((bytes / 65536 + 1)) conv=fdatasync status=none
}
sort_figure() { "$bench" sort "$work/dir/mail/in" "$sort_key" "$sort_ascending"; }

rounds_header
for count in 10000 100000 1000000; do
  base=$work/heads$count
  "$bench" generate "$base" "$count" 200
  rounds_row "LoadHeads ($count heads)" load_ours "cat index > /dev/null" load_peer
  rounds_alone "  floor: reading the index" read_floor
  rounds_alone "  floor: fresh memory of the heads" fresh_floor
  rm -f "$base".*
done

"$bench" init "$work/dir"
for ((r = 1; r <= ROUNDS; r++)); do "$bench" moved-bytes "$work/dir" "$r"; done >"$work/moved-bytes"
for sort in "subject 5 1" "subject 5 0" "date 1 1" "date 1 0"; do
  read -r name sort_key sort_ascending <<<"$sort"
  order=$([ "$sort_ascending" = 1 ] && echo ascending || echo descending)
  rounds_alone "SortHeads $name $order" sort_figure
done
rounds_row "SetUnread on 10000 messages" unread_ours "cat index > /dev/null" index_peer
rounds_row "TransferMessages of 10000" move_ours "dd same bytes, fdatasync" move_peer
