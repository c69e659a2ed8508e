#!/usr/bin/env bash
# The message decoder and encoder with large attachments, and the search over a mailbox.
# Decoding for display and saving an attachment are measured at two attachment sizes
# (10 MB and 50 MB) to show that time grows with the attachment and memory does not; the
# peer is Python's email package reading the same stored message. The search of 10,000
# stored messages runs beside grep -ci over the box file. Needs the Release build in
# $BUILD_DIR (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/mime/mime_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch mime 1000000

# The peer: Python's email package parses the stored message (after the box file's
# 16-byte separator) and writes its first attachment; prints seconds and peak kilobytes.
peer_save() {
  python3 - "$1" "$2" "$3" <<'PY'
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

row() {  # operation, our seconds, our peak KB, peer name, peer seconds, peer peak KB
  awk -v n="$1" -v a="$2" -v am="$3" -v p="$4" -v b="$5" -v bm="$6" 'BEGIN {
    printf "%-30s %8.3f s %7.1f MB   %-16s", n, a, am / 1024, p
    if (p == "-") printf "\n"; else printf " %8.3f s %7.1f MB\n", b, bm / 1024 }'
}

printf "%-30s %21s   %-16s %21s\n" "operation" "Kestrel (time, peak)" "peer" "(time, peak)"
for mb in 10 50; do
  head -c "${mb}000000" /dev/urandom >"$work/file$mb"
  read -r t m _ < <("$bench" encode "$work/box$mb" "$work/file$mb")
  row "encode, $mb MB attachment" "$t" "$m" "-" 0 0
  read -r t m _ < <("$bench" decode "$work/box$mb")
  read -r pt pm < <(peer_save "$work/box$mb.BOX" "$work/peer$mb" show)
  row "decode for display, $mb MB" "$t" "$m" "python3 email" "$pt" "$pm"
  read -r t m _ < <("$bench" save "$work/box$mb" "$work/out$mb")
  read -r pt pm < <(peer_save "$work/box$mb.BOX" "$work/peer$mb" save)
  cmp -s "$work/out$mb" "$work/file$mb" || { echo "saved attachment differs" >&2; exit 1; }
  cmp -s "$work/peer$mb" "$work/file$mb" || { echo "peer's attachment differs" >&2; exit 1; }
  row "save the $mb MB attachment" "$t" "$m" "python3 email" "$pt" "$pm"
  rm -f "$work/file$mb" "$work/out$mb" "$work/peer$mb" "$work/box$mb".*
done

"$bench" fill "$work/many" 10000 >/dev/null
read -r t m found < <("$bench" search "$work/many" ZANZIBAR)
read -r pt pm < <(/usr/bin/time -f "%e %M" grep -ci zanzibar "$work/many.BOX" 2>&1 >"$work/grep.out")
peer_found=$(cat "$work/grep.out")
row "search 10,000 messages" "$t" "$m" "grep -ci" "$pt" "$pm"
echo "  found: Kestrel $found messages, grep $peer_found lines"
