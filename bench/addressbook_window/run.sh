#!/usr/bin/env bash
# The address book window over a default book of 20,000 entries (Latin and Chinese
# nicknames), on the offscreen platform: the window opened with every entry listed, and
# the time from a letter typed into its search field to the list shown with the entry
# selected (the median over the letters of 20 names typed one letter at a time; goal
# under 50 ms). Beside it, look(1) finding a three-letter prefix in the sorted list of the
# Latin nicknames by binary search (one process, its start-up included). Builds nothing:
# bench/run builds into $BUILD_DIR.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/addressbook_window/addressbook_window_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch addressbook_window 100000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
# shellcheck source=../windows.sh
. "$(dirname "$0")/../windows.sh"

window_settings
address_book 5
open_ours() { seconds_of "$bench" open "$work"; }
search_ours() { seconds_of "$bench" search "$work"; }
prefix=$(sed -n 3p "$work/prefixes.txt")
look_peer() { rounds_time sh -c "look -f '$prefix' '$work/sorted.txt' || :"; }

read -r _ rows < <("$bench" open "$work" 2>/dev/null)
echo "  entries listed: $rows"
rounds_header
rounds_alone "open the window, 20,000 entries" open_ours
rounds_row "typed letter to list shown" search_ours "look -f, one prefix" look_peer
