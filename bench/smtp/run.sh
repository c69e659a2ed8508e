#!/usr/bin/env bash
# SMTP send benchmark: 1,000 queued messages through one aiosmtpd server on loopback
# (STARTTLS and AUTH required), sent by Kestrel's client in one session (alone, and as the
# send queue that also marks each message sent on disk), by Python's smtplib in one
# session, and by msmtp with one process per message; then Kestrel's peak memory for one
# small and one large message. Builds nothing: bench/run builds into $BUILD_DIR first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
bench=$build/bench/smtp/smtp_bench
python=/usr/bin/python3
count=${SMTP_BENCH_MESSAGES:-1000}
size=${SMTP_BENCH_BYTES:-4096}

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { bash "$root/scripts/test-servers/smtp.sh" stop "$work/server"; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/test-servers/smtp.sh" start "$work/server"
. "$work/server/server.env"

"$python" "$here/make_messages.py" "$work/msgs" "$count" "$size"
"$python" "$here/make_messages.py" "$work/mid" 100 70000
"$python" "$here/make_messages.py" "$work/small" 1 $((1 << 20))
"$python" "$here/make_messages.py" "$work/large" 1 $((48 << 20))
files=("$work"/msgs/*.eml)

delivered() { wc -l <"$SMTP_MAIL/envelopes.log" 2>/dev/null || echo 0; }
now() { date +%s.%N; }

kestrel() {  # MODE MAIL_DIR FILE...
  local mode=$1 dir=$2
  shift 2
  mkdir -p "$dir"
  "$bench" "$mode" "$SMTP_HOST" "$SMTP_PORT" "$SMTP_CA" "$SMTP_USER" "$SMTP_PASSWORD" "$dir" "$@"
}
# The one-session peers take turns, a few rounds, and the best time of each counts: the
# machine may be busy with other work.
rounds=${SMTP_BENCH_ROUNDS:-3}
best() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
check() { [ "$1" = "$count" ] || { echo "only $1 of $count messages sent" >&2; exit 1; }; }
k_secs="" q_secs="" p_secs=""
for round in $(seq "$rounds"); do
  read -r sent secs kib < <(kestrel session "$work/session-$round" "${files[@]}")
  check "$sent"; k_secs=$(best "$secs" "$k_secs"); k_kib=$kib
  read -r sent secs _ < <(kestrel queue "$work/queue-$round" "${files[@]}")
  check "$sent"; q_secs=$(best "$secs" "$q_secs")
  read -r sent secs < <("$python" "$here/smtplib_session.py" "$SMTP_HOST" "$SMTP_PORT" \
    "$SMTP_CA" "$SMTP_USER" "$SMTP_PASSWORD" "${files[@]}")
  check "$sent"; p_secs=$(best "$secs" "$p_secs")
done

# Messages a little larger than one loopback segment: each one's text takes several
# writes, so a client without TCP_NODELAY waits on the server's delayed acknowledgement.
mids=("$work"/mid/*.eml)
read -r _ mk_secs _ < <(kestrel session "$work/mid-session" "${mids[@]}")
read -r _ mp_secs < <("$python" "$here/smtplib_session.py" "$SMTP_HOST" "$SMTP_PORT" \
  "$SMTP_CA" "$SMTP_USER" "$SMTP_PASSWORD" "${mids[@]}")

cat >"$work/msmtprc" <<RC
account bench
host $SMTP_HOST
port $SMTP_PORT
tls on
tls_starttls on
tls_trust_file $SMTP_CA
auth plain
user $SMTP_USER
password $SMTP_PASSWORD
from sender@example.test
domain client.test
RC
chmod 600 "$work/msmtprc"
start=$(now)
for f in "${files[@]}"; do
  msmtp -C "$work/msmtprc" -a bench rcpt@example.test hidden@example.test <"$f"
done
m_secs=$(awk -v a="$(now)" -v b="$start" 'BEGIN { printf "%.3f", a - b }')
total=$(delivered)

read -r _ _ small_kib < <(kestrel queue "$work/k-small" "$work"/small/*.eml)
read -r _ large_secs large_kib < <(kestrel queue "$work/k-large" "$work"/large/*.eml)

rate() { awk -v n="$1" -v s="$2" 'BEGIN { printf "%d", n / s }'; }
echo "SMTP send: $count messages of about $size bytes, STARTTLS + AUTH PLAIN, aiosmtpd on loopback" \
  "(best of $rounds rounds; msmtp one round)"
printf '  %-36s %8.3f s  %6s msg/s\n' "kestrel TRawSMTP, one session" "$k_secs" "$(rate "$count" "$k_secs")"
printf '  %-36s %8.3f s  %6s msg/s\n' "kestrel send queue (marks each sent)" "$q_secs" "$(rate "$count" "$q_secs")"
printf '  %-36s %8.3f s  %6s msg/s\n' "python smtplib, one session" "$p_secs" "$(rate "$count" "$p_secs")"
printf '  %-36s %8.3f s  %6s msg/s\n' "msmtp, one process per message" "$m_secs" "$(rate "$count" "$m_secs")"
echo "  server received $total of $(((3 * rounds + 1) * count + 2 * ${#mids[@]})) messages"
echo "${#mids[@]} messages of about 70000 bytes, one session each:"
printf '  %-36s %8.3f s\n' "kestrel TRawSMTP" "$mk_secs"
printf '  %-36s %8.3f s\n' "python smtplib" "$mp_secs"
echo "Kestrel peak memory (RSS): $count messages ${k_kib} KiB;" \
  "one 1 MiB message ${small_kib} KiB; one 48 MiB message ${large_kib} KiB (sent in ${large_secs} s)"
