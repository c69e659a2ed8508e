# Sourced by the benchmark scripts: fair rounds. Kestrel and its peer take turns, round after
# round (the side that goes first changes each round), so that a busy spell of a shared
# machine falls on both alike; each side's figure is its median, shown with its spread.
#
#   rounds_time CMD ARG...      runs CMD once, output thrown away, and prints its wall time
#                               in seconds (a failing CMD fails the script)
#   rounds_header               prints the column titles of rounds_row
#   rounds_row NAME KESTREL PEER_NAME PEER
#                               KESTREL and PEER are shell functions (or commands) that do
#                               one run and print its seconds, for example with rounds_time;
#                               work that must not count (removing the last run's output)
#                               goes in the function before rounds_time. Each runs $ROUNDS
#                               times (BENCH_ROUNDS, at least 5) and one row is printed:
#                               median (min..max) of each side in milliseconds and Kestrel's
#                               speed as a multiple of the peer's (above 1: Kestrel is faster).
#                               The two medians (ms) are left in ROUNDS_MEDIANS.
#   rounds_alone NAME FIGURE    the same for one side alone (a figure without a peer, or a
#                               peer's start-up): median (min..max) of $ROUNDS runs
ROUNDS=${BENCH_ROUNDS:-5}
[ "$ROUNDS" -ge 5 ] 2>/dev/null || ROUNDS=5

rounds_time() {
  local t0=$EPOCHREALTIME t1
  "$@" >/dev/null || { echo "failed: $*" >&2; return 1; }
  t1=$EPOCHREALTIME
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.6f\n", b - a }'
}

# Median, minimum and maximum of the numbers on standard input, in milliseconds.
rounds_summary() {
  sort -g | awk '{ v[NR] = $1 * 1000 } END {
    m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "%s %s %s\n", m, v[1], v[NR] }'
}

# "median ms (min..max)" padded to one width, from "median min max".
rounds_cell() {
  awk -v m="$1" -v l="$2" -v h="$3" 'BEGIN {
    s = sprintf("(%.1f..%.1f)", l, h); printf "%10.1f ms %-16s", m, s }'
}

# The figures of $ROUNDS runs of each function named, taking turns (the order reversed in
# every second round), as one "median min max" line per function.
rounds_collect() {
  local i j f v
  local -A got
  for ((i = 0; i < ROUNDS; i++)); do
    for ((j = 0; j < $#; j++)); do
      ((i % 2 == 0)) && f=${*:j+1:1} || f=${*:$#-j:1}
      v=$("$f") || return 1
      got[$f]+="$v "
    done
  done
  for f in "$@"; do printf '%s\n' ${got[$f]} | rounds_summary; done
}

rounds_header() {
  printf "%-34s %-30s   %-24s %-30s   %s\n" "operation ($ROUNDS rounds)" \
    "Kestrel median (min..max)" "peer" "median (min..max)" "speed"
}

rounds_row() {
  local out k p ratio
  out=$(rounds_collect "$2" "$4") || return 1
  { read -r k; read -r p; } <<<"$out"
  ROUNDS_MEDIANS="${k%% *} ${p%% *}"
  ratio=$(awk -v a="${k%% *}" -v b="${p%% *}" 'BEGIN { printf "%5.2fx", b / a }')
  printf "%-34s %s   %-24s %s   %s\n" "$1" "$(rounds_cell $k)" "$3" "$(rounds_cell $p)" "$ratio"
}

rounds_alone() {
  local k
  k=$(rounds_collect "$2") || return 1
  printf "%-34s %s\n" "$1" "$(rounds_cell $k)"
}
