#!/usr/bin/env bash
# The compose window on the offscreen platform. A reply (and a forward) to a message whose
# attachments are 1 MB and 20 MB: the time until the window is shown and the peak memory,
# beside the core's decode of the same message; the reply should grow with neither, and
# the forward's memory neither (it writes the attachments to files). Then recipient
# completion over a default book of 20,000 entries: the time from a letter typed into the
# To field to the list of suggestions shown (the median over the letters of 20 names;
# goal under 50 ms), beside look(1) finding a prefix in the sorted nicknames. Needs the
# Release build in $BUILD_DIR (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/compose/compose_bench"
encode="$BUILD_DIR/bench/mime/mime_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch compose 500000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
# shellcheck source=../windows.sh
. "$(dirname "$0")/../windows.sh"

window_settings
reply_ours() { seconds_of "$bench" reply "$work"; }
forward_ours() { seconds_of "$bench" forward "$work"; }
decode_core() { seconds_of "$encode" decode "$work/mail/in"; }

rounds_header
for mb in 1 20; do
  attached_message "$work/mail/in" "$mb"
  rounds_row "reply opened, $mb MB attached" reply_ours "core decode alone" decode_core
  rounds_alone "forward opened, $mb MB attached" forward_ours
  read -r _ rm_ < <("$bench" reply "$work" 2>/dev/null)
  read -r _ fm_ < <("$bench" forward "$work" 2>/dev/null)
  awk -v r="$rm_" -v f="$fm_" -v s="$mb" 'BEGIN { printf "  peak memory, %d MB attached: reply %.1f MB, forward %.1f MB\n", s, r / 1024, f / 1024 }'
done

address_book 7
complete_ours() { seconds_of "$bench" complete "$work"; }
prefix=$(sed -n 1p "$work/typed.txt" | cut -c1-2)
look_peer() { rounds_time sh -c "look -f '$prefix' '$work/sorted.txt' >/dev/null || :"; }
rounds_row "typed letter to suggestions shown" complete_ours "look -f, one prefix" look_peer
