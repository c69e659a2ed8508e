#!/usr/bin/env bash
# Starts or stops a private Postfix on loopback for the send benchmark: one plain port that
# relays for 127.0.0.0/8 without a login and delivers every recipient of example.test into
# one Maildir. Nothing of /etc/postfix is changed; its master.cf is the template.
#   postfix.sh start DIR    DIR/server.env then holds SMTP_HOST and SMTP_PLAIN_PORT
#   postfix.sh stop DIR
set -euo pipefail
action=${1:-}
dir=${2:?usage: postfix.sh start|stop DIR}

free_port() { /usr/bin/python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

start() {
  mkdir -p "$dir/conf" "$dir/queue" "$dir/data" "$dir/mail"
  chmod 755 "$dir"
  chown postfix "$dir/data"
  chown 65534:65534 "$dir/mail"
  local port
  port=$(free_port)
  cp /etc/postfix/master.cf "$dir/conf/master.cf"
  cat >"$dir/conf/main.cf" <<CF
compatibility_level = 3.6
queue_directory = $dir/queue
data_directory = $dir/data
mail_owner = postfix
setgid_group = postdrop
myhostname = localhost
mydestination =
inet_interfaces = 127.0.0.1
inet_protocols = ipv4
mynetworks = 127.0.0.0/8
alias_maps =
alias_database =
local_recipient_maps =
relayhost =
maillog_file = $dir/postfix.log
maillog_file_prefixes = $dir
virtual_mailbox_domains = example.test
virtual_mailbox_base = $dir/mail
virtual_mailbox_maps = static:inbox/
virtual_uid_maps = static:65534
virtual_gid_maps = static:65534
virtual_minimum_uid = 100
smtpd_relay_restrictions = permit_mynetworks, reject
smtputf8_enable = yes
CF
  postconf -c "$dir/conf" -F '*/*/chroot = n'
  postconf -c "$dir/conf" -M# smtp/inet
  postconf -c "$dir/conf" -Me "127.0.0.1:$port/inet = 127.0.0.1:$port inet n - n - - smtpd"
  postfix -c "$dir/conf" check
  postfix -c "$dir/conf" start
  for _ in $(seq 100); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  printf 'SMTP_HOST=127.0.0.1\nSMTP_PLAIN_PORT=%s\n' "$port" >"$dir/server.env"
}

stop() {
  [ -f "$dir/conf/main.cf" ] || return 0
  postfix -c "$dir/conf" stop 2>/dev/null || true
}

case "$action" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop DIR" >&2; exit 2 ;;
esac
