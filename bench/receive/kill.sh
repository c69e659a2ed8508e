#!/usr/bin/env bash
# Kill trial of the receive run (not timed): in each round the front end's receive is
# killed (SIGKILL) at a random moment of its run and then run again to its end; the inbox
# must then hold every message of the server exactly once. Rounds alternate leaving the
# mail on the server and deleting it there. Prints the rounds, how many kills fell inside
# the run, and the messages lost and filed twice (both must be 0).
#   bench/receive/kill.sh                    100 kills inside a run of 200 messages of ~4 KB
#   KILL_ROUNDS=N KILL_MESSAGES=N bench/receive/kill.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
kestrel=${KESTREL:-$build/bin/kestrel-cli}  # another build's front end may be tried
setup_tool=$build/bench/receive/receive_bench_setup
rounds=${KILL_ROUNDS:-100}
messages=${KILL_MESSAGES:-200}
for tool in "$kestrel" "$setup_tool"; do
  [ -x "$tool" ] || { echo "missing $tool (bench/run builds it)" >&2; exit 1; }
done

# shellcheck source=dovecot_server.sh
. "$here/dovecot_server.sh"
dovecot_server kill

fresh_round() {  # fresh_round [delete]: the server's mailbox and a new mail directory
  empty_server_mailbox
  bash "$root/scripts/test-servers/dovecot.sh" load "$server" "$messages" 4096
  rm -rf "$work/k"; mkdir "$work/k"
  "$setup_tool" "$work/k" 127.0.0.1 "$PLAIN_PORT" "$POP3_USER" "$POP3_PASSWORD" "$@"
}
receive() { "$kestrel" -d "$work/k" receive >/dev/null 2>&1 </dev/null; }
# The subjects in the inbox, one a line ("Message N" in the list's subject column).
subjects() { "$kestrel" -d "$work/k" list inbox | grep -o 'Message [0-9]*' || true; }

# How long one whole receive takes: the kills are spread over that time.
fresh_round
t0=$EPOCHREALTIME; receive; t1=$EPOCHREALTIME
span_us=$(awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%d", (b - a) * 1e6 }')

# Rounds go on until `rounds` kills have fallen inside a run (at most three times as many).
inside=0 lost=0 twice=0 left_on_server=0 round=0
while [ "$inside" -lt "$rounds" ] && [ "$round" -lt $((3 * rounds)) ]; do
  round=$((round + 1))
  mode=()
  [ $((round % 2)) -eq 0 ] && mode=(delete)
  fresh_round "${mode[@]}"
  delay_us=$(( (RANDOM * 32768 + RANDOM) % (span_us + 1) ))
  "$kestrel" -d "$work/k" receive >/dev/null 2>&1 </dev/null &
  pid=$!
  sleep "$(awk -v u="$delay_us" 'BEGIN { printf "%.6f", u / 1e6 }')"
  kill -KILL "$pid" 2>/dev/null || true
  status=0
  wait "$pid" 2>/dev/null || status=$?
  [ "$status" -ne 137 ] || inside=$((inside + 1))
  receive || { echo "round $round: the receive after the kill failed" >&2; exit 1; }
  got=$(subjects)
  stored=$(printf '%s\n' "$got" | grep -c . || true)
  unique=$(printf '%s\n' "$got" | grep . | sort -u | wc -l)
  lost=$((lost + messages - unique))
  twice=$((twice + stored - unique))
  if [ ${#mode[@]} -gt 0 ]; then
    left=$(find "$MAILDIR/cur" "$MAILDIR/new" -type f | wc -l)
    left_on_server=$((left_on_server + left))
  fi
done

printf 'receive kill trial: %d rounds of %d messages (~4 KB), a kill at a random moment of a %.2f s run\n' \
  "$round" "$messages" "$(awk -v u="$span_us" 'BEGIN { print u / 1e6 }')"
printf '  kills inside the run: %d   lost: %d   filed twice: %d   left on the server when deleting: %d\n' \
  "$inside" "$lost" "$twice" "$left_on_server"
[ "$lost" -eq 0 ] && [ "$twice" -eq 0 ] && [ "$left_on_server" -eq 0 ]
