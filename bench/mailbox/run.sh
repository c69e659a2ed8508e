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
bench_scratch mailbox 1500000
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

# The peer, Debian's Claws Mail, opening the same messages as an MH folder "big" with its
# cache already built. It cannot be timed from inside, so both sides are timed as a whole
# start by bench/startup's window_probe: from the program's start, with the mailbox chosen
# on its command line, to the mailbox's rows painted (text-dark pixels in the subject column of its list), polled
# every 2 ms on a private X server of its own each round. Kestrel's figure is "mailbox_bench
# show": start-up of Qt and the core, the window with its outline, then the mailbox opened
# (LoadHeads, sort, rows painted). Claws Mail's: start-up of GTK and its profile, the main
# window, then the folder opened from its cache (--select), rows painted. Both windows are
# 1000x1000 with a list about 800 high; each side's peak RSS is read when it is ended.
probe="${BUILD_DIR:?}/bench/startup/window_probe"
for need in claws-mail xvfb-run "$probe"; do
  command -v "$need" >/dev/null || { echo "mailbox benchmark: the peer needs $need (scripts/packages/bench.txt)" >&2; exit 1; }
done
claws=$work/claws
mkdir -p "$work/home" "$claws/Mail/"{inbox,sent,queue,trash,draft}
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
QT_QPA_PLATFORM=offscreen "$bench" mh "$claws/Mail/big" "$count"
printf '[Account: 1]\naccount_name=bench\nis_default=1\nname=Bench\naddress=bench@localhost\nprotocol=6\n' \
  >"$claws/accountrc"
cat >"$claws/folderlist.xml" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<folderlist>
  <folder type="mh" name="Mailbox" path="$claws/Mail" collapsed="0">
    <folderitem type="inbox" name="inbox" path="inbox"/>
    <folderitem type="outbox" name="sent" path="sent"/>
    <folderitem type="queue" name="queue" path="queue"/>
    <folderitem type="trash" name="trash" path="trash"/>
    <folderitem type="draft" name="draft" path="draft"/>
    <folderitem type="normal" name="big" path="big"/>
  </folder>
</folderlist>
XML
# Claws Mail saves its window's geometry when it ends; every start gets this one again.
printf '[Common]\nmainwin_x=0\nmainwin_y=0\nmainwin_width=1000\nmainwin_height=1000\nsummaryview_height=800\n' \
  >"$work/clawsrc"

# One start of a side under window_probe: prints its seconds, keeps its peak RSS in $work/rss.NAME;
# the side is ended as soon as its rows are painted, or $settle ms later.
start_side() {  # NAME CLASS X Y W H PROGRAM ARGS...
  local name=$1 out
  shift
  out=$(xvfb-run -a -s "-screen 0 1280x1024x24" "$probe" --rows "$2" "$3" "$4" "$5" 100 "$1" 300 "${settle:-0}" \
    "${@:6}") || return 1
  echo "${out#* }" >>"$work/rss.$name"
  echo "${out%% *}"
}
start_kestrel() { start_side kestrel mailbox_bench 380 60 140 200 env QT_QPA_PLATFORM=xcb "$bench" show "$work/dir"; }
start_claws() {
  cp "$work/clawsrc" "$claws/clawsrc"
  start_side claws claws-mail 350 130 150 80 claws-mail --alternate-config-dir "$claws" --select "#mh/Mailbox/big"
}
# Not timed: Claws Mail's first start reads every message and writes its cache when it ends
# (SIGTERM, 2 s after its rows show; window_probe kills it 30 s later if it has not ended);
# Kestrel's first start fills the same HOME's font cache. On 100,000 messages Claws Mail 4.1
# shows the folder (about 4 s without a cache) but then cannot end: on leaving a folder it
# clears the "new" mark of every message one by one, each through its update hooks, for
# minutes at full processor, so it is killed and writes no cache; the script then says so and
# prints no cached figure rather than a wrong one.
echo
echo "a whole start to the mailbox's rows painted, $count messages, under Xvfb"
first=$(settle=2000 start_claws)
if [ ! -s "$claws/Mail/big/.claws_cache" ]; then
  echo "Claws Mail's first start (no cache yet) painted its rows in $first s, but it did not end" \
    "within 30 s of SIGTERM and wrote no cache, so there is no figure with the cache built;" \
    "Kestrel's side alone:"
  # The other areas of bench/run still run: a peer that cannot be measured is said, not fatal.
  rounds_alone "start + open, Kestrel" start_kestrel
  exit 0
fi
start_kestrel >/dev/null
rm -f "$work"/rss.*
echo "Kestrel: mailbox_bench show, Qt and core start-up, the window and its outline, LoadHeads + sort, rows"
echo "Claws Mail: GTK and profile start-up, the main window, the folder from its cache (--select), rows"
rounds_header
rounds_row "start + open" start_kestrel "Claws Mail, cache built" start_claws
for side in kestrel claws; do
  sort -n "$work/rss.$side" | awk -v s="$side" '{ v[NR] = $1 / 1024 } END {
    printf "  peak RSS %-8s %8.1f MB (%.1f..%.1f)\n", s, v[int((NR + 1) / 2)], v[1], v[NR] }'
done
