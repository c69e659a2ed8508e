#!/usr/bin/env bash
# The mailbox window on a mailbox of 100,000 messages, in rounds (bench/rounds.sh): from the
# click on the mailbox to its rows painted, beside the core's LoadHeads and sort alone in the
# same process (goal: under 0.3 s and within 3x); a click on a column header to the resorted
# rows painted (goal under 0.15 s); one letter typed into the filter box to the narrowed
# rows painted (goal under 0.1 s); scrolling from top to bottom by pages; peak memory (goal
# under 100 MB). The window runs under Xvfb when it is installed, else offscreen.
set -euo pipefail
bench="${BUILD_DIR:?}/bench/mailbox/mailbox_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
bench_scratch mailbox 700000
count=${MAILBOX_BENCH_COUNT:-100000}
QT_QPA_PLATFORM=offscreen "$bench" make "$work/dir" "$count"

platform=offscreen
run_round() { QT_QPA_PLATFORM=$platform "$bench" run "$work/dir"; }
if command -v xvfb-run >/dev/null; then
  platform=xcb
  run_round() { xvfb-run -a -s "-screen 0 1280x1024x24" env QT_QPA_PLATFORM=xcb "$bench" run "$work/dir"; }
fi

echo "mailbox window, $count messages, platform $platform, $ROUNDS rounds: median (min..max)"
for ((i = 0; i < ROUNDS; i++)); do run_round; done >"$work/figures"
for name in open core resort filter scroll pages page_ms rss_mb; do
  grep "^$name " "$work/figures" | cut -d' ' -f2 | sort -g | awk -v n="$name" '{ v[NR] = $1 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    unit = (n == "pages" || n == "rss_mb" || n == "page_ms") ? "" : " s"
    printf "  %-7s %10.4f%s (%.4f..%.4f)\n", n, m, unit, v[1], v[NR] }'
done
