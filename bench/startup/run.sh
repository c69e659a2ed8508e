#!/usr/bin/env bash
# Start-up benchmark: from starting the program to its main window on screen, and its peak
# memory, on a private X server. Kestrel starts on an inbox of 100,000 messages, and on a
# fresh profile (its first start, the settings directory made then); Debian's
# Claws Mail and Sylpheed start on empty profiles of their own (their first window is their
# first-run window); a bare Qt 6 window with an MDI area is the floor. Every program runs
# under an empty HOME and is polled for every 2 ms; each is ended 0.5 s after its window
# shows, and its peak RSS read then.
# Kestrel always draws a Chinese interface, Sylpheed only in a Chinese locale: the last three
# rows start both in zh_CN.UTF-8 (compiled into the scratch directory), so that both load the
# same CJK font and locale data, the equal work; the rows before run in the C locale.
#   bench/startup/run.sh            MESSAGES=N for another inbox size
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
if [ -z "${KESTREL_STARTUP_ON_XVFB:-}" ]; then
  KESTREL_STARTUP_ON_XVFB=1 exec "$root/tests/ui/support/with_xvfb.sh" bash "$0" "$@"
fi
. "$here/../rounds.sh"
. "$here/../scratch.sh"
kestrel=$build/bin/kestrel
cli=$build/bin/kestrel-cli
probe=$build/bench/startup/window_probe
bare=$build/bench/startup/bare_mdi
generate=$build/bench/store/store_bench
for tool in "$kestrel" "$cli" "$probe" "$bare" "$generate"; do
  [ -x "$tool" ] || { echo "missing $tool (bench/run builds it)" >&2; exit 1; }
done
for peer in claws-mail sylpheed; do
  command -v "$peer" >/dev/null || { echo "$peer is not installed (scripts/packages/bench.txt)" >&2; exit 1; }
done
messages=${MESSAGES:-100000}
[ -f /usr/share/i18n/locales/zh_CN ] || { echo "the zh_CN locale's sources are missing (package locales)" >&2; exit 1; }

bench_scratch startup 400000
mkdir -p "$work/home" "$work/k" "$work/locale"
localedef -i zh_CN -f UTF-8 "$work/locale/zh_CN.UTF-8"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p -m 700 "$XDG_RUNTIME_DIR"
"$cli" -d "$work/k" list inbox >/dev/null  # the first run: settings and mail directory
"$generate" generate "$work/k/mail/in" "$messages" 300 >/dev/null
# One untimed start of each, so that no side pays for a cold file cache.
"$probe" kestrel 60 0 "$kestrel" "$work/k" >/dev/null

# One run of a side: prints its seconds and keeps its peak RSS in $work/rss.NAME.
probe() {  # NAME CLASS PROGRAM ARGS...
  local name=$1 out
  shift
  out=$("$probe" "$1" 60 500 "${@:2}" 2>/dev/null) || return 1
  echo "${out#* }" >>"$work/rss.$name"
  echo "${out%% *}"
}
run_kestrel() { probe kestrel kestrel "$kestrel" "$work/k"; }
run_kestrel_fresh() {
  rm -rf "$work/fresh"
  probe fresh kestrel "$kestrel" "$work/fresh"
}
run_claws() {
  rm -rf "$work/claws"
  probe claws claws-mail claws-mail --alternate-config-dir "$work/claws"
}
run_sylpheed() {
  rm -rf "$work/sylpheed"
  probe sylpheed sylpheed sylpheed --configdir "$work/sylpheed"
}
run_bare() { probe bare bare_mdi "$bare"; }
in_chinese() { LOCPATH=$work/locale LANG=zh_CN.UTF-8 LC_ALL= LANGUAGE= "$@"; }
run_kestrel_zh() { in_chinese probe kestrel_zh kestrel "$kestrel" "$work/k"; }
run_kestrel_fresh_zh() {
  rm -rf "$work/fresh"
  in_chinese probe fresh_zh kestrel "$kestrel" "$work/fresh"
}
run_sylpheed_zh() {
  rm -rf "$work/sylpheed"
  in_chinese probe sylpheed_zh sylpheed sylpheed --configdir "$work/sylpheed"
}

sides=(run_kestrel run_claws run_sylpheed run_bare run_kestrel_fresh run_kestrel_zh run_kestrel_fresh_zh
  run_sylpheed_zh)
names=("Kestrel, $messages in the inbox" "Claws Mail, empty profile" "Sylpheed, empty profile" "bare Qt 6 MDI window (floor)" "Kestrel, fresh profile"
  "Kestrel, $messages in the inbox, zh_CN" "Kestrel, fresh profile, zh_CN" "Sylpheed, empty profile, zh_CN")
rss_of=(kestrel claws sylpheed bare fresh kestrel_zh fresh_zh sylpheed_zh)
out=$(rounds_collect "${sides[@]}")
mapfile -t times <<<"$out"

printf "%-34s %-30s %s\n" "start to window ($ROUNDS rounds)" "median (min..max)" "peak RSS median"
declare -A rss
for i in "${!sides[@]}"; do
  rss[${rss_of[$i]}]=$(sort -n "$work/rss.${rss_of[$i]}" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
  printf "%-34s %s %8d KiB\n" "${names[$i]}" "$(rounds_cell ${times[$i]})" "${rss[${rss_of[$i]}]}"
done
awk -v f="${rss[fresh_zh]}" -v k="${rss[kestrel_zh]}" -v s="${rss[sylpheed_zh]}" 'BEGIN {
  printf "peak memory in Chinese: fresh profile %+.1f MB against Sylpheed, with the inbox %+.1f MB against Sylpheed + 15 MB (below 0: within the goal)\n",
    (f - s) / 1024, (k - s - 15 * 1024) / 1024 }'
k=${times[0]%% *}
awk -v k="$k" -v c="${times[1]%% *}" -v s="${times[2]%% *}" -v b="${times[3]%% *}" 'BEGIN {
  printf "Kestrel against Claws Mail %.2fx, against Sylpheed %.2fx; %.0f ms above the floor\n", c / k, s / k, k - b }'
