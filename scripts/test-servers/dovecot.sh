#!/bin/bash
# A sandboxed Dovecot POP3 server on loopback for the transfer tests.
#
#   dovecot.sh start DIR   build the sandbox (config, test CA and certificates, user,
#                          Maildir), start two instances, wait until a real login works on
#                          each, and write DIR/env
#   dovecot.sh stop DIR    stop both instances (by the pids they wrote) and remove DIR and
#                          the sandbox
#   dovecot.sh load DIR N [BYTES]
#                          put N generated messages of about BYTES bytes into the Maildir
#
# Instance "main": plain port with STLS and an implicit-TLS port, listening on 127.0.0.1,
# 127.0.0.3 and ::1, plaintext login refused unless the connection is secured (loopback
# from 127.0.0.1 counts as secured; a client bound to 127.0.0.2 must use STLS first).
# Instance "plain": no TLS at all, so STLS is not offered.
#
# DIR/env holds shell assignments the tests read: POP3_PORT, POP3S_PORT, PLAIN_PORT,
# CA_FILE, WRONG_CA_FILE, MAILDIR, POP3_USER, POP3_PASSWORD, LOG_FILE.
# The sandbox itself lives in a directory of its own under /tmp: the server's auth and mail
# processes run as other users and must traverse every parent of its files, which DIR's
# parents (a build tree in a private directory) need not allow.
# Needs root (the mail processes run as uid 65534) and dovecot-core, dovecot-pop3d, openssl.
set -euo pipefail

MAIL_UID=65534
USER_NAME=test
USER_PASSWORD=secret

# Seconds a fresh instance may take before a login works: a busy machine is slow to start
# the auth process, and until then logins fail.
READY_SECONDS=30
python=/usr/bin/python3  # Debian's; a python3 found on PATH may be a slow launcher

die() { echo "dovecot.sh: $*" >&2; exit 1; }

# shellcheck source=test_ca.sh
. "$(dirname "$0")/test_ca.sh"

free_port() {
  "$python" -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1]); s.close()'
}

# write_config FILE NAME LISTENERS SSL PLAINTEXT
write_config() {
  local file=$1 name=$2 listeners=$3 ssl=$4 plaintext=$5 dir
  dir=$(dirname "$file")
  mkdir -p "$dir/run-$name" "$dir/state-$name"
  cat >"$file" <<EOF
instance_name = kestrel-$name-$$
base_dir = $dir/run-$name
state_dir = $dir/state-$name
log_path = $dir/log/dovecot.log
info_log_path = $dir/log/dovecot.log
protocols = pop3
listen = 127.0.0.1, 127.0.0.3, ::1
ssl = $ssl
disable_plaintext_auth = $plaintext
auth_mechanisms = plain login
auth_failure_delay = 0
stats_writer_socket_path =
mail_location = maildir:~/Maildir
passdb {
  driver = passwd-file
  args = scheme=PLAIN username_format=%u $dir/users
}
userdb {
  driver = passwd-file
  args = username_format=%u $dir/users
}
service anvil {
  unix_listener anvil-auth-penalty {
    mode = 0
  }
}
# The mail process holds the index and the identifiers of the whole mailbox: 256 MB by
# default, too little for the benchmarks' million messages.
service pop3 {
  vsz_limit = 4G
}
service pop3-login {
$listeners
}
EOF
  if [ "$ssl" = yes ]; then
    printf 'ssl_cert = <%s/tls/server.crt\nssl_key = <%s/tls/server.key\n' "$dir" "$dir" >>"$file"
  fi
}

# wait_for_login PORT: until a real login (USER, PASS, QUIT) succeeds on 127.0.0.1:PORT.
# A greeting proves little: the auth process answers every login with "-ERR [SYS/TEMP]"
# while it cannot work (not started yet, or a users file it cannot read). On failure the
# last answer goes to stderr.
wait_for_login() {
  "$python" - "$1" "$USER_NAME" "$USER_PASSWORD" "$READY_SECONDS" <<'EOF'
import poplib, sys, time
port, user, password, seconds = int(sys.argv[1]), sys.argv[2], sys.argv[3], float(sys.argv[4])
deadline = time.monotonic() + seconds
while True:
    try:
        session = poplib.POP3("127.0.0.1", port, timeout=5)
        try:
            session.user(user)
            session.pass_(password)
        finally:
            session.quit()
        sys.exit(0)
    except (OSError, poplib.error_proto) as error:
        if time.monotonic() >= deadline:
            sys.exit(f"no login on port {port}: {error}")
    time.sleep(0.1)
EOF
}

start() {
  local dir=$1 box
  command -v dovecot >/dev/null || die "dovecot is not installed (dovecot-core, dovecot-pop3d)"
  [ "$(id -u)" = 0 ] || die "must run as root (mail processes run as uid $MAIL_UID)"
  if [ -e "$dir/env" ] || [ -e "$dir/sandbox" ]; then stop "$dir"; fi
  mkdir -p "$dir"
  box=$(mktemp -d /tmp/kestrel-dovecot.XXXXXX)
  echo "$box" >"$dir/sandbox"
  chmod 755 "$box"  # the auth and mail processes must traverse it
  mkdir -p "$box/log" "$box/home/$USER_NAME/Maildir"/{cur,new,tmp}
  make_test_certificates "$box/tls"
  echo "$USER_NAME:{PLAIN}$USER_PASSWORD:$MAIL_UID:$MAIL_UID::$box/home/$USER_NAME::" >"$box/users"
  chmod 644 "$box/users"
  chown -R $MAIL_UID:$MAIL_UID "$box/home"

  # A port found free may be taken by someone else before Dovecot binds it: try anew.
  local pop3 pop3s plain attempt
  for attempt in 1 2 3; do
    pop3=$(free_port); pop3s=$(free_port); plain=$(free_port)
    write_config "$box/main.conf" main \
      "  inet_listener pop3 {
    port = $pop3
  }
  inet_listener pop3s {
    port = $pop3s
    ssl = yes
  }" yes yes
    write_config "$box/plain.conf" plain \
      "  inet_listener pop3 {
    port = $plain
  }
  inet_listener pop3s {
    port = 0
  }" no no
    # Detached from our output: a daemon holding it open would keep a test runner waiting.
    if dovecot -c "$box/main.conf" </dev/null >/dev/null 2>&1 &&
      dovecot -c "$box/plain.conf" </dev/null >/dev/null 2>&1; then
      break
    fi
    stop_instances "$box"
    [ "$attempt" != 3 ] || fail_start "$dir" "$box" "Dovecot did not start"
  done
  if ! wait_for_login "$pop3" || ! wait_for_login "$plain"; then
    fail_start "$dir" "$box" "Dovecot started but refuses the test user's login"
  fi
  cat >"$dir/env" <<EOF
POP3_PORT=$pop3
POP3S_PORT=$pop3s
PLAIN_PORT=$plain
CA_FILE=$box/tls/ca.crt
WRONG_CA_FILE=$box/tls/wrong-ca.crt
MAILDIR=$box/home/$USER_NAME/Maildir
POP3_USER=$USER_NAME
POP3_PASSWORD=$USER_PASSWORD
LOG_FILE=$box/log/dovecot.log
EOF
  echo "Dovecot ready: POP3 $pop3 (STLS), POP3S $pop3s, plain $plain; env in $dir/env"
}

# fail_start DIR BOX TEXT: shows the server's log, stops and removes everything, and ends.
fail_start() {
  tail -n 20 "$2/log/dovecot.log" >&2 || true
  stop "$1"
  die "$3"
}

stop_instance() {
  local pidfile=$1 pid tries=0
  [ -f "$pidfile" ] || return 0
  pid=$(cat "$pidfile")
  kill -TERM "$pid" 2>/dev/null || return 0
  # The master is re-parented once it forked: wait until it is gone or a zombie.
  while [ -d "/proc/$pid" ] && ! grep -q '^State:.*Z' "/proc/$pid/status" 2>/dev/null; do
    tries=$((tries + 1))
    if [ $tries -ge 150 ]; then kill -KILL "$pid" 2>/dev/null || true; break; fi
    sleep 0.05
  done
}

stop_instances() {
  stop_instance "$1/run-main/master.pid"
  stop_instance "$1/run-plain/master.pid"
  rm -f "$1"/run-*/master.pid
}

stop() {
  local dir=$1 box
  [ -d "$dir" ] || return 0
  if [ -f "$dir/sandbox" ]; then
    box=$(cat "$dir/sandbox")
    case "$box" in
      /tmp/kestrel-dovecot.*) stop_instances "$box"; rm -rf "$box" ;;
    esac
  fi
  rm -rf "$dir"
}

# Messages of about `bytes` bytes, LF line ends, named as Dovecot names them (S= file size,
# W= size with CR LF) so that it answers STAT and LIST without reading them.
load() {
  local dir=$1 count=$2 bytes=${3:-2048}
  [ -f "$dir/env" ] || die "no running sandbox in $dir"
  # shellcheck disable=SC1091
  . "$dir/env"
  "$python" - "$MAILDIR" "$count" "$bytes" <<'EOF'
import os, sys, time
maildir, count, size = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
now = int(time.time())
body_line = "The quick brown fox jumps over the lazy dog 0123456789.\n"
for n in range(1, count + 1):
    head = (f"From: Sender {n} <sender{n}@example.test>\nTo: test@example.test\n"
            f"Subject: Message {n}\nDate: Mon, 21 Dec 2026 10:30:00 +0800\n"
            f"Message-ID: <{n}.{now}@example.test>\n\n")
    text = head + body_line * max(1, (size - len(head)) // len(body_line))
    data = text.encode()
    vsize = len(data) + data.count(b"\n")
    name = f"{now}.M{n:06d}P{os.getpid()}.kestrel,S={len(data)},W={vsize}:2,"
    with open(os.path.join(maildir, "cur", name), "wb") as f:
        f.write(data)
EOF
  chown -R 65534:65534 "$MAILDIR"
}

case "${1:-}" in
  start) [ $# -eq 2 ] || die "usage: $0 start DIR"; start "$2" ;;
  stop) [ $# -eq 2 ] || die "usage: $0 stop DIR"; stop "$2" ;;
  load) [ $# -ge 3 ] || die "usage: $0 load DIR N [BYTES]"; load "$2" "$3" "${4:-2048}" ;;
  *) die "usage: $0 start|stop|load DIR ..." ;;
esac
