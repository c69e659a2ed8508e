#!/usr/bin/env bash
# Kills a send run at random moments and counts the messages the server got twice. Each
# trial queues the same 300 messages (made once with `kestrel-cli compose`), starts
# `kestrel-cli send` against the test SMTP server on loopback (plain port, no login), kills
# it with SIGKILL after a random part of an unkilled run's time, then sends what is left
# and counts the deliveries per Message-ID. Only a kill between the server's acceptance of
# a message and its sent mark may repeat one.
#
#   bench/smtp/kills.sh [TRIALS]      (default 30; KILL_MESSAGES, default 300; SEND_CLI)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
cli=$build/bin/kestrel-cli
send_cli=${SEND_CLI:-$cli}  # another build's front end for the send runs, to compare
trials=${1:-30}
count=${KILL_MESSAGES:-300}

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { bash "$root/scripts/test-servers/smtp.sh" stop "$work/server"; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/test-servers/smtp.sh" start "$work/server"
. "$work/server/server.env"

# One settings directory with its mail directory; the outbox with the queued messages is
# kept as a template and copied back before each trial.
settings() {
  mkdir -p "$1"
  printf '[Connection]\r\nname=Kill Test\r\nMailAddress=sender@example.test\r\nSMTPHost=%s\r\nSMTPSecurity=None\r\nSMTPPort=%s\r\nSMTPAuth=0\r\n' \
    "$SMTP_HOST" "$SMTP_PLAIN_PORT" >"$1/kestrel.INI"
}
settings "$work/k"
for i in $(seq "$count"); do
  printf 'message %d\nsome text of the body\n' "$i" |
    "$cli" -d "$work/k" compose -t "rcpt$i@example.test" -s "kill test $i" >/dev/null
done
cp "$work/k/mail/out.IND" "$work/out.IND.template"
cp "$work/k/mail/out.BOX" "$work/out.BOX.template"
reset_outbox() {
  cp "$work/out.IND.template" "$work/k/mail/out.IND"
  cp "$work/out.BOX.template" "$work/k/mail/out.BOX"
  rm -f "$SMTP_MAIL"/*.eml
}
message_ids() { grep -h -i '^Message-ID:' "$SMTP_MAIL"/*.eml 2>/dev/null | tr -d '\r' || true; }

reset_outbox
t0=$EPOCHREALTIME
"$send_cli" -d "$work/k" send >/dev/null 2>&1
full=$(awk -v a="$t0" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
[ "$(message_ids | sort -u | wc -l)" = "$count" ] || { echo "the unkilled run did not send all" >&2; exit 1; }

total_dupes=0 kills_in_run=0 trials_with_dupes=0
for t in $(seq "$trials"); do
  reset_outbox
  delay=$(awk -v f="$full" -v r="$RANDOM" 'BEGIN { printf "%.3f", f * r / 32768 }')
  "$send_cli" -d "$work/k" send >/dev/null 2>&1 &
  pid=$!
  sleep "$delay"
  if kill -KILL "$pid" 2>/dev/null; then kills_in_run=$((kills_in_run + 1)); fi
  wait "$pid" 2>/dev/null || true
  before=$(message_ids | wc -l)
  "$send_cli" -d "$work/k" send >/dev/null 2>&1 || true
  all=$(message_ids | wc -l)
  unique=$(message_ids | sort -u | wc -l)
  [ "$unique" = "$count" ] || { echo "trial $t: only $unique of $count delivered" >&2; exit 1; }
  dupes=$((all - unique))
  total_dupes=$((total_dupes + dupes))
  [ "$dupes" -gt 0 ] && trials_with_dupes=$((trials_with_dupes + 1))
  printf 'trial %2d: killed after %s s, %3d delivered before the kill, %d sent twice\n' \
    "$t" "$delay" "$before" "$dupes"
done
echo "$trials trials of $count messages (an unkilled run takes $full s): $kills_in_run kills hit a" \
  "running send; $trials_with_dupes trials repeated a message, $total_dupes messages sent twice in all"
