#!/usr/bin/env bash
# The message decoder and encoder with large attachments, and the search over a mailbox,
# beside their peers in alternating rounds (bench/rounds.sh). Decoding for display and
# saving an attachment are measured at two attachment sizes (10 MB and 50 MB) to show that
# time grows with the attachment and memory does not; the peer is Debian's Python email
# package reading the same stored message. The front end's search of 10,000 stored
# messages runs beside grep -ci over the box file. Needs the Release build in $BUILD_DIR
# (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/mime/mime_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch mime 1000000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
python=/usr/bin/python3

# The peer: Python's email package parses the stored message (after the box file's
# 16-byte separator) and writes its first attachment; prints seconds and peak kilobytes.
# Debian's Python; its start-up (shown below the table) is not in its figure, which it
# takes itself after starting.
peer_save() {
  "$python" - "$1" "$2" "$3" <<'PY'
import email, email.policy, resource, sys, time
t0 = time.perf_counter()
data = open(sys.argv[1], 'rb').read()[16:]
msg = email.message_from_bytes(data, policy=email.policy.default)
body = msg.get_body(('plain',)).get_content()
if sys.argv[3] == 'save':
    part = next(msg.iter_attachments())
    open(sys.argv[2], 'wb').write(part.get_content())
print('%.3f %d' % (time.perf_counter() - t0, resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
PY
}

python_start() { rounds_time "$python" -c pass; }
# One figure of a side: the seconds its run measured itself (the first word it prints).
seconds_of() { "$@" | cut -d' ' -f1; }
# A fresh mailbox each time, so that the box holds the one message decoded below.
encode_ours() {
  rm -f "$box".*
  seconds_of "$bench" encode "$box" "$work/file$mb"
}
decode_ours() { seconds_of "$bench" decode "$box"; }
decode_peer() { seconds_of peer_save "$box.BOX" "$work/peer" show; }
save_ours() { seconds_of "$bench" save "$box" "$work/out"; }
save_peer() { seconds_of peer_save "$box.BOX" "$work/peer" save; }

rounds_header
for mb in 10 50; do
  head -c "${mb}000000" /dev/urandom >"$work/file$mb"
  box="$work/box$mb"
  rounds_alone "encode, $mb MB attachment" encode_ours
  rounds_row "decode for display, $mb MB" decode_ours "python3 email" decode_peer
  rounds_row "save the $mb MB attachment" save_ours "python3 email" save_peer
  cmp -s "$work/out" "$work/file$mb" || { echo "saved attachment differs" >&2; exit 1; }
  cmp -s "$work/peer" "$work/file$mb" || { echo "peer's attachment differs" >&2; exit 1; }
  read -r _ m _ < <("$bench" save "$box" "$work/out")
  read -r _ pm < <(peer_save "$box.BOX" "$work/peer" save)
  awk -v a="$m" -v b="$pm" 'BEGIN { printf "  peak memory while saving: Kestrel %.1f MB, python3 email %.1f MB\n", a / 1024, b / 1024 }'
  rm -f "$work/file$mb" "$work/out" "$work/peer" "$box".*
done
rounds_alone "python3 start-up (not in its figures)" python_start

# The search as a user meets it: the front end's search command over an inbox of 10,000
# small messages (100 of them hold the word), beside grep -ci over the box file with its
# output sent to a file (so it reads the whole file); in alternating rounds.
kestrel="$BUILD_DIR/bin/kestrel-cli"
mkdir -p "$work/cli"
"$kestrel" -d "$work/cli" list inbox </dev/null >/dev/null
inbox="$work/cli/mail/in"
rm -f "$inbox".*
"$bench" fill "$inbox" 10000 >/dev/null
found=$("$kestrel" -d "$work/cli" search inbox ZANZIBAR </dev/null | wc -l)
peer_found=$(grep -ci zanzibar "$inbox.BOX")
search_ours() { rounds_time "$kestrel" -d "$work/cli" search inbox ZANZIBAR </dev/null; }
search_peer() { rounds_time sh -c "grep -ci zanzibar '$inbox.BOX' >'$work/grep.out'"; }
rounds_row "search 10,000 messages" search_ours "grep -ci >file" search_peer
echo "  found: Kestrel $found messages, grep $peer_found lines"
