#!/usr/bin/env bash
# The command line's list of a mailbox of 100,000 messages (Chinese and English senders and
# subjects), the whole process from start to the last row, beside cat(1) of the mailbox's
# index file, in rounds (bench/rounds.sh). Goal: within 3x of cat. The rows are converted
# to UTF-8 (locale C.UTF-8); both outputs go to /dev/null. The mailbox is made by the
# mailbox window's benchmark. Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
cli="${BUILD_DIR:?}/bin/kestrel-cli"
maker="$BUILD_DIR/bench/mailbox/mailbox_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
bench_scratch list 700000
count=${LIST_BENCH_COUNT:-100000}
QT_QPA_PLATFORM=offscreen "$maker" make "$work/dir" "$count" >/dev/null
index=$(echo "$work"/dir/mail/BIG*.IND)
[ "$("$cli" -d "$work/dir" list big | wc -l)" -eq "$count" ] || { echo "list gave the wrong count" >&2; exit 1; }

list_ours() { LC_ALL=C.UTF-8 rounds_time "$cli" -d "$work/dir" list big; }
list_peer() { rounds_time cat "$index"; }

rounds_header
rounds_row "list $count messages, whole process" list_ours "cat of the index" list_peer
