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

# The test CA and a localhost certificate (names and IP SANs for 127.0.0.1 and ::1).
make_certificates() {
  local tls=$1
  [ -s "$tls/server.crt" ] && return 0
  mkdir -p "$tls"
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/ca.key" -out "$tls/ca.crt" \
    -days 3650 -subj "/CN=Kestrel Test CA" \
    -addext "basicConstraints=critical,CA:TRUE" \
    -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout "$tls/server.key" -out "$tls/server.csr" \
    -subj "/CN=localhost" 2>/dev/null
  cat >"$tls/server.ext" <<EXT
basicConstraints=critical,CA:FALSE
keyUsage=critical,digitalSignature,keyEncipherment
extendedKeyUsage=serverAuth
subjectAltName=DNS:localhost,IP:127.0.0.1,IP:::1
subjectKeyIdentifier=hash
authorityKeyIdentifier=keyid,issuer
EXT
  openssl x509 -req -in "$tls/server.csr" -CA "$tls/ca.crt" -CAkey "$tls/ca.key" \
    -CAcreateserial -out "$tls/server.crt" -days 825 -sha256 -extfile "$tls/server.ext" 2>/dev/null
}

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
  make_certificates "$dir/tls"
  "$python" "$here/smtp_server.py" --dir "$dir/mail" --port-file "$dir/ports" \
    --cert "$dir/tls/server.crt" --key "$dir/tls/server.key" \
    --user test --password secret >"$dir/server.log" 2>&1 &
  echo $! >"$dir/server.pid"
  for _ in $(seq 100); do
    [ -s "$dir/ports" ] && break
    running "$(cat "$dir/server.pid")" || { cat "$dir/server.log" >&2; exit 1; }
    sleep 0.05
  done
  [ -s "$dir/ports" ] || { echo "smtp server did not start" >&2; stop; exit 1; }
  read -r starttls_port tls_port plain_port <"$dir/ports"
  cat >"$dir/server.env" <<ENV
SMTP_HOST=127.0.0.1
SMTP_PORT=$starttls_port
SMTP_TLS_PORT=$tls_port
SMTP_PLAIN_PORT=$plain_port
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
