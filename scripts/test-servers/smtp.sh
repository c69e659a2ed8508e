#!/usr/bin/env bash
# Starts or stops the SMTP test server (aiosmtpd under Debian's python3) on loopback.
#   smtp.sh start [DIR]   DIR defaults to ${KESTREL_TEST_SERVERS:-/tmp/kestrel-test-servers}/smtp
#   smtp.sh stop [DIR]
# After start, DIR/server.env holds what clients need (shell syntax, one KEY=value a line):
# SMTP_HOST, SMTP_PORT (STARTTLS required, AUTH required), SMTP_TLS_PORT (TLS from the
# first byte, AUTH required), SMTP_PLAIN_PORT (no TLS, AUTH allowed),
# SMTP_USER, SMTP_PASSWORD, SMTP_CA (the CA file that signed the server's certificate),
# SMTP_MAIL (the delivery directory: <n>.eml, envelopes.log, reject-rcpt).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
action=${1:-}
dir=${2:-${KESTREL_TEST_SERVERS:-/tmp/kestrel-test-servers}/smtp}
python=/usr/bin/python3   # Debian's, with python3-aiosmtpd; not a python3 found on PATH

# shellcheck source=test_ca.sh
. "$here/test_ca.sh"

# Running and not yet a zombie (an exited server waits to be reaped by whoever adopted it).
running() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) || return 1
  [ -n "$state" ] && [ "$state" != Z ]
}

stop() {
  [ -f "$dir/server.pid" ] || return 0
  local pid
  pid=$(cat "$dir/server.pid")
  if running "$pid"; then
    kill -TERM "$pid"
    for _ in $(seq 50); do running "$pid" || break; sleep 0.1; done
    if running "$pid"; then kill -KILL "$pid"; fi
  fi
  rm -f "$dir/server.pid"
}

start() {
  stop
  mkdir -p "$dir/mail"
  rm -f "$dir/ports" "$dir/mail/"*.eml "$dir/mail/"*.tmp "$dir/mail/envelopes.log" "$dir/mail/reject-rcpt"
  [ -s "$dir/tls/server.crt" ] || make_test_certificates "$dir/tls"
  "$python" "$here/smtp_server.py" --dir "$dir/mail" --port-file "$dir/ports" \
    --cert "$dir/tls/server.crt" --key "$dir/tls/server.key" \
    --user test --password secret >"$dir/server.log" 2>&1 &
  echo $! >"$dir/server.pid"
  # Python and its imports take a moment, longer on a busy machine: up to 30 s.
  for _ in $(seq 600); do
    [ -s "$dir/ports" ] && break
    running "$(cat "$dir/server.pid")" || { cat "$dir/server.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$dir/ports" ] || { echo "smtp server did not start" >&2; stop; exit 1; }
  read -r starttls_port tls_port plain_port seven_bit_port <"$dir/ports"
  cat >"$dir/server.env" <<ENV
SMTP_HOST=127.0.0.1
SMTP_PORT=$starttls_port
SMTP_TLS_PORT=$tls_port
SMTP_PLAIN_PORT=$plain_port
SMTP_7BIT_PORT=$seven_bit_port
SMTP_USER=test
SMTP_PASSWORD=secret
SMTP_CA=$dir/tls/ca.crt
SMTP_MAIL=$dir/mail
ENV
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop [DIR]" >&2; exit 2 ;;
esac
