#!/usr/bin/env bash
# Every command of the command line at growing sizes, so that a cost that grows faster than
# the mailbox shows at once: each row is one command on a mailbox of N messages of mixed
# mail (make_mail.py: ASCII and GB2312 encoded-word senders and subjects, half the bodies
# GB2312 quoted-printable), whole processes in alternating rounds (bench/rounds.sh) beside a
# peer doing the same work, then the time per message (the median over the mailbox's N
# messages, also for show, which reads one message and finds it in the whole index) and the
# peak memory (maxrss, the largest of the rounds) of both sides.
#
#   import   the mbox file into an empty mail directory  | notmuch new, mu index (a Maildir
#                                                          of the same messages)
#   export   the mailbox to an mbox file                  | cat of the box file to a file
#   list     every row of the mailbox                     | cat of the index file
#   search   a word in 3 of 100 messages, rows to a file  | grep -ci, rg -ci over the box
#            (the same hits), and the indexed search of notmuch and mu
#   show     the last message                             | notmuch show of it
#   check    the whole index against the box file         | cat of the index file
#   compress a mailbox with 10 % of it deleted            | cp + sync of its box file
#   receive  bench/receive/run.sh at the size (Dovecot, beside mpop)
#   send     bench/smtp/run.sh at the size (beside msmtp and smtplib)
#
#   SCALE_SIZES="10000 100000 1000000"   sizes (default 10000 100000; 1,000,000 needs some
#                                        5 GB of scratch space and a while)
#   SCALE_INDEXED_MAX=100000             largest size given to notmuch and mu (their
#                                        indexing takes minutes beyond it)
#   SCALE_TRANSFER_MAX=10000             largest size for receive and send
#   SCALE_COMMANDS="search list"         only these rows (default: every command above)
#   SCALE_KEEP=DIR                       keeps each size's mbox and mailbox in DIR and uses
#                                        them again in the next run (made when missing)
# Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cli="${BUILD_DIR:?}/bin/kestrel-cli"
# shellcheck source=../scratch.sh
. "$here/../scratch.sh"
# shellcheck source=../rounds.sh
. "$here/../rounds.sh"
sizes=${SCALE_SIZES:-10000 100000}
indexed_max=${SCALE_INDEXED_MAX:-100000}
transfer_max=${SCALE_TRANSFER_MAX:-10000}
for tool in notmuch mu rg /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed (scripts/packages/bench.txt)" >&2; exit 1; }
done
commands=${SCALE_COMMANDS:-import export list search show check compress receive send}
keep=${SCALE_KEEP:-}
largest=0
for n in $sizes; do ((n > largest)) && largest=$n; done
# The mbox, the mail directory, an export and a Maildir: some 5 KB a message.
bench_scratch scale $((largest * 5))
word=invoice
wanted() { [[ " $commands " == *" $1 "* ]]; }

# Runs a command (output to /dev/null), adds its maxrss (KB) to the file named first and
# prints its wall time in seconds.
timed() {
  local rss=$1
  shift
  rounds_time /usr/bin/time -f %M -a -o "$rss" "$@"
}
largest_rss() { sort -n "$1" | tail -1; }
# One rounds row, then the time per message and the peak memory of both sides.
row() {  # row NAME KESTREL PEER_NAME PEER
  rm -f "$work/k.rss" "$work/p.rss"
  rounds_row "$@"
  read -r ours theirs <<<"$ROUNDS_MEDIANS"
  awk -v n="$count" -v k="$ours" -v p="$theirs" -v peer="$3" -v kr="$(largest_rss "$work/k.rss")" \
    -v pr="$(largest_rss "$work/p.rss")" 'BEGIN {
      printf "  per message: kestrel %.2f us, %s %.2f us; peak memory: kestrel %d KB, peer %d KB\n",
        k * 1000 / n, peer, p * 1000 / n, kr, pr }'
}

# --- the sides; $count, $work set per size ---
import_ours() { rm -rf "$work/imp"; mkdir "$work/imp"; timed "$work/k.rss" "$cli" -d "$work/imp" import "$work/m.mbox"; }
notmuch_new() {
  rm -rf "$work/maildir/.notmuch"
  NOTMUCH_CONFIG="$work/notmuch.conf" timed "$work/p.rss" notmuch new --quiet
}
mu_index() {
  rm -rf "$work/mu"
  mu init --quiet --muhome="$work/mu" --maildir="$work/maildir" >/dev/null
  timed "$work/p.rss" mu index --quiet --muhome="$work/mu"
}
export_ours() { rm -f "$work/out.mbox"; timed "$work/k.rss" "$cli" -d "$work/dir" export big "$work/out.mbox"; }
cat_box() { rm -f "$work/out.mbox"; timed "$work/p.rss" sh -c 'cat "$1" >"$2"' - "$box" "$work/out.mbox"; }
list_ours() { LC_ALL=C.UTF-8 timed "$work/k.rss" "$cli" -d "$work/dir" list big; }
cat_index() { timed "$work/p.rss" cat "$index"; }
search_ours() { timed "$work/k.rss" sh -c '"$1" -d "$2" search big "$3" >"$4"' - "$cli" "$work/dir" "$word" "$work/hits"; }
grep_box() { timed "$work/p.rss" sh -c 'grep -ci "$1" "$2" >"$3"' - "$word" "$box" "$work/peer-hits"; }
rg_box() { timed "$work/p.rss" sh -c 'rg -ci "$1" "$2" >"$3"' - "$word" "$box" "$work/peer-hits"; }
notmuch_search() {
  NOTMUCH_CONFIG="$work/notmuch.conf" timed "$work/p.rss" sh -c \
    'notmuch search --output=files "$1" >"$2"' - "$word" "$work/peer-hits"
}
mu_find() { timed "$work/p.rss" sh -c 'mu find --muhome="$1" "$2" >"$3"' - "$work/mu" "$word" "$work/peer-hits"; }
show_ours() { LC_ALL=C.UTF-8 timed "$work/k.rss" "$cli" -d "$work/dir" show big "$count"; }
notmuch_show() {
  NOTMUCH_CONFIG="$work/notmuch.conf" timed "$work/p.rss" notmuch show --format=text "id:$count@bench.example.cn"
}
check_ours() { timed "$work/k.rss" "$cli" -d "$work/dir" check big; }
# Compress rewrites the whole pair, so every round starts from the same copy, flushed.
compress_ours() {
  cp "$work/holed/mail/"* "$work/cdir/mail/"
  sync "$work/cdir/mail/"*
  timed "$work/k.rss" "$cli" -d "$work/cdir" compress big
}
cp_box() {
  rm -f "$work/copy.BOX"
  timed "$work/p.rss" sh -c 'cp "$1" "$2" && sync "$2"' - "$work/holed/mail/BIG.BOX" "$work/copy.BOX"
}

rounds_header
# The mbox of $count messages in $work/m.mbox, and the mailbox every reading command uses in
# $work/dir: "big", filled by one import.
make_mailbox() {
  python3 "$here/make_mail.py" "$work/m.mbox" "$count"
  mkdir "$work/dir"
  "$cli" -d "$work/dir" list inbox >/dev/null
  "$cli" -d "$work/dir" import "$work/m.mbox" >/dev/null
  mv "$work/dir/mail/in.IND" "$work/dir/mail/BIG.IND"
  mv "$work/dir/mail/in.BOX" "$work/dir/mail/BIG.BOX"
  printf '[UserBox]\r\nbig=BIG\r\n' >"$work/dir/mail/ubi.inf"
}
for count in $sizes; do
  rm -rf "${work:?}"/*
  if [ -n "$keep" ]; then
    [ -d "$keep/$count/dir" ] || (work=$keep/$count && rm -rf "$work" && mkdir -p "$work" && make_mailbox)
    ln -s "$keep/$count/m.mbox" "$work/m.mbox"
    ln -s "$keep/$count/dir" "$work/dir"
  else
    make_mailbox
  fi
  box=$work/dir/mail/BIG.BOX
  index=$work/dir/mail/BIG.IND
  [ "$("$cli" -d "$work/dir" list big | wc -l)" -eq "$count" ] || { echo "the mailbox lost messages" >&2; exit 1; }
  echo "== $count messages: box file $(($(stat -c %s "$box") / 1048576)) MB"

  indexed=0
  if ((count <= indexed_max)) && { wanted import || wanted search || wanted show; }; then
    indexed=1
    python3 - "$work/m.mbox" "$work/maildir" <<'EOF'
import mailbox, os, sys
out = mailbox.Maildir(sys.argv[2], create=True)
for message in mailbox.mbox(sys.argv[1]):
    out.add(message)
EOF
    printf '[database]\npath=%s\n[new]\ntags=\n[search]\nexclude_tags=\n' "$work/maildir" >"$work/notmuch.conf"
  fi
  if wanted import && ((indexed)); then
    row "import" import_ours "notmuch new" notmuch_new
    row "import" import_ours "mu index" mu_index
  elif wanted import; then
    rm -f "$work/k.rss"
    rounds_alone "import (no indexed peer at this size)" import_ours
    echo "  peak memory: kestrel $(largest_rss "$work/k.rss") KB"
  fi
  if wanted export; then row "export" export_ours "cat box > file" cat_box; fi
  if wanted list; then row "list" list_ours "cat of the index" cat_index; fi
  if wanted search; then
    row "search \"$word\"" search_ours "grep -ci > file" grep_box
    cmp -s <(wc -l <"$work/hits") "$work/peer-hits" || { echo "search and grep disagree" >&2; exit 1; }
    row "search \"$word\"" search_ours "rg -ci > file" rg_box
    if ((indexed)); then
      # The indexes are made by the import rows.
      wanted import || { notmuch_new >/dev/null && mu_index >/dev/null; }
      row "search \"$word\"" search_ours "notmuch search (indexed)" notmuch_search
      row "search \"$word\"" search_ours "mu find (indexed)" mu_find
    fi
  fi
  if wanted show && ((indexed)); then
    wanted import || wanted search || NOTMUCH_CONFIG="$work/notmuch.conf" notmuch new --quiet
    row "show the last message" show_ours "notmuch show" notmuch_show
  fi
  if wanted check; then row "check" check_ours "cat of the index" cat_index; fi
  if wanted compress; then
    # One message in ten deleted, for compress.
    cp -rH "$work/dir" "$work/holed"
    cp -rH "$work/dir" "$work/cdir"
    python3 - "$work/holed/mail/BIG.IND" <<'EOF'
import sys
with open(sys.argv[1], "r+b") as index:
    data = bytearray(index.read())
    for at in range(64 + 9 * 176 + 4, len(data), 10 * 176):
        data[at] = 1  # the deleted flag of every tenth record
    index.seek(0)
    index.write(data)
EOF
    row "compress" compress_ours "cp + sync of the box" cp_box
  fi
  rm -rf "$work/holed" "$work/cdir" "$work/maildir" "$work/mu" "$work/imp" "$work/out.mbox"

  if ((count <= transfer_max)) && { wanted receive || wanted send; }; then
    echo "-- receive and send at $count messages"
    if wanted receive; then SMALL=$count LARGE=0 bash "$here/../receive/run.sh" | tail -n +2; fi
    if wanted send; then SMTP_BENCH_MESSAGES=$count bash "$here/../smtp/run.sh"; fi
  fi
done
