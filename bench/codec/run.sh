#!/usr/bin/env bash
# Base64 encode and decode of a 100 MB file beside coreutils base64, and quoted-printable
# decode of 20 MB beside Python's quopri; each the best of three runs, file to file, the
# codec's pump called after every line. Needs the Release build in $BUILD_DIR (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/codec/codec_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch codec 1500000

# Seconds of the fastest of three runs of the command.
best_of_three() {
  local best=""
  for _ in 1 2 3; do
    local t0 t1
    t0=$(date +%s.%N)
    "$@"
    t1=$(date +%s.%N)
    best=$(echo "$t0 $t1 $best" | awk '{d = $2 - $1; if ($3 == "" || d < $3) d = d; else d = $3; printf "%.3f", d}')
  done
  echo "$best"
}

row() {  # name, megabytes, our seconds, peer name, peer seconds
  awk -v n="$1" -v mb="$2" -v a="$3" -v p="$4" -v b="$5" 'BEGIN {
    printf "%-22s %8.3f s %8.0f MB/s   %-16s %8.3f s %8.0f MB/s   %5.1fx\n", n, a, mb / a, p, b, mb / b, b / a }'
}

head -c 100000000 /dev/urandom >"$work/data"
base64 "$work/data" >"$work/data.coreutils.b64"
"$bench" base64-encode "$work/data" "$work/data.kestrel.b64" 2>/dev/null

# 20 MB of quoted-printable mail text: GB2312 and ASCII lines as a mail body holds them.
python3 - "$work/text.qp" <<'PY'
import quopri, random, sys
random.seed(7)
lines = []
size = 0
while size < 20_000_000:
    words = []
    for _ in range(random.randint(3, 30)):
        if random.random() < 0.5:
            words.append(bytes([random.randint(0xB0, 0xF7), random.randint(0xA1, 0xFE)]) * random.randint(1, 6))
        else:
            words.append(bytes(random.choice(b"abcdefghijklmnopqrstuvwxyz=") for _ in range(random.randint(1, 9))))
    line = b" ".join(words)
    lines.append(line)
    size += len(line) * 2
encoded = quopri.encodestring(b"\n".join(lines) + b"\n")
open(sys.argv[1], "wb").write(encoded[:20_000_000].rsplit(b"\n", 1)[0] + b"\n")
PY
qp_mb=$(stat -c %s "$work/text.qp" | awk '{printf "%.1f", $1 / 1e6}')

printf "%-22s %23s   %-16s %23s   %6s\n" "operation" "Kestrel" "peer" "" "ratio"
t=$(best_of_three "$bench" base64-encode "$work/data" "$work/out" 2>/dev/null)
p=$(best_of_three sh -c "base64 '$work/data' >'$work/out'")
row "Base64 encode 100 MB" 100 "$t" "base64" "$p"
t=$(best_of_three "$bench" base64-decode "$work/data.kestrel.b64" "$work/out" 2>/dev/null)
p=$(best_of_three sh -c "base64 -d '$work/data.coreutils.b64' >'$work/out'")
row "Base64 decode 100 MB" 100 "$t" "base64 -d" "$p"
t=$(best_of_three "$bench" qp-decode "$work/text.qp" "$work/out" 2>/dev/null)
p=$(best_of_three sh -c "python3 -m quopri -d <'$work/text.qp' >'$work/out'")
row "QP decode $qp_mb MB" "$qp_mb" "$t" "python3 quopri" "$p"
