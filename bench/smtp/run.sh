#!/usr/bin/env bash
# SMTP send benchmark: 1,000 queued messages of 4 KB sent in one session by Kestrel's send
# queue (which also marks each message sent in the outbox the moment it is accepted) and
# by its SMTP client alone, each beside Python's smtplib in one session, in alternating
# rounds (bench/rounds.sh), against two servers on loopback: aiosmtpd (STARTTLS and AUTH
# required), which caps every client near its own speed, and Postfix (plain, relaying for
# loopback), a C server. Times are taken inside each program, so neither side's start-up
# counts. Then msmtp (one process per message) and Kestrel's peak memory. Builds nothing:
# bench/run builds into $BUILD_DIR first.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
bench=$build/bench/smtp/smtp_bench
python=/usr/bin/python3
count=${SMTP_BENCH_MESSAGES:-1000}
size=${SMTP_BENCH_BYTES:-4096}
. "$root/bench/rounds.sh"

work=$(mktemp -d)
chmod 755 "$work"
cleanup() {
  bash "$root/scripts/test-servers/smtp.sh" stop "$work/server"
  bash "$root/scripts/test-servers/postfix.sh" stop "$work/postfix"
  rm -rf "$work"
}
trap cleanup EXIT
bash "$root/scripts/test-servers/smtp.sh" start "$work/server"
. "$work/server/server.env"
bash "$root/scripts/test-servers/postfix.sh" start "$work/postfix"
postfix_port=$(sed -n 's/^SMTP_PLAIN_PORT=//p' "$work/postfix/server.env")

"$python" "$here/make_messages.py" "$work/msgs" "$count" "$size"
"$python" "$here/make_messages.py" "$work/small" 1 $((1 << 20))
"$python" "$here/make_messages.py" "$work/large" 1 $((48 << 20))
files=("$work"/msgs/*.eml)

# One run of each side, printing its seconds; a run that does not send all fails.
run=0
kestrel() {  # MODE PORT CA FILE...
  local mode=$1 port=$2 ca=$3 out
  shift 3
  run=$((run + 1))
  rm -rf "$work/k"; mkdir -p "$work/k"
  out=$("$bench" "$mode" "$SMTP_HOST" "$port" "$ca" "$SMTP_USER" "$SMTP_PASSWORD" "$work/k" "$@")
  read -r sent secs kib <<<"$out"
  [ "$sent" = "$#" ] || { echo "kestrel $mode sent $sent of $#" >&2; return 1; }
  echo "$secs"
}
smtplib() {  # PORT CA FILE...
  local port=$1 ca=$2 out
  shift 2
  out=$("$python" "$here/smtplib_session.py" "$SMTP_HOST" "$port" "$ca" "$SMTP_USER" "$SMTP_PASSWORD" "$@")
  read -r sent secs <<<"$out"
  [ "$sent" = "$#" ] || { echo "smtplib sent $sent of $#" >&2; return 1; }
  echo "$secs"
}
aio_queue() { kestrel queue "$SMTP_PORT" "$SMTP_CA" "${files[@]}"; }
aio_session() { kestrel session "$SMTP_PORT" "$SMTP_CA" "${files[@]}"; }
aio_smtplib() { smtplib "$SMTP_PORT" "$SMTP_CA" "${files[@]}"; }
pf_queue() { kestrel queue "$postfix_port" - "${files[@]}"; }
pf_session() { kestrel session "$postfix_port" - "${files[@]}"; }
pf_smtplib() { smtplib "$postfix_port" - "${files[@]}"; }

echo "SMTP send: $count messages of about $size bytes in one session; seconds inside each program"
rounds_header
rounds_row "aiosmtpd STARTTLS+AUTH: send queue" aio_queue "python smtplib" aio_smtplib
rounds_row "aiosmtpd: SMTP client alone" aio_session "python smtplib" aio_smtplib
rounds_row "Postfix plain: send queue" pf_queue "python smtplib" pf_smtplib
rounds_row "Postfix plain: SMTP client alone" pf_session "python smtplib" pf_smtplib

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
few=("${files[@]:0:100}")
msmtp_run() {
  local f
  for f in "${few[@]}"; do msmtp -C "$work/msmtprc" -a bench rcpt@example.test <"$f"; done
}
m_secs=$(rounds_time msmtp_run)
printf '  msmtp, one process per message (aiosmtpd): %d messages in %.3f s\n' "${#few[@]}" "$m_secs"

mkdir -p "$work/k-small" "$work/k-large"
read -r _ _ small_kib < <("$bench" queue "$SMTP_HOST" "$SMTP_PORT" "$SMTP_CA" "$SMTP_USER" "$SMTP_PASSWORD" "$work/k-small" "$work"/small/*.eml)
read -r _ large_secs large_kib < <("$bench" queue "$SMTP_HOST" "$SMTP_PORT" "$SMTP_CA" "$SMTP_USER" "$SMTP_PASSWORD" "$work/k-large" "$work"/large/*.eml)
echo "Kestrel peak memory (RSS): one 1 MiB message ${small_kib} KiB; one 48 MiB message ${large_kib} KiB (sent in ${large_secs} s)"
