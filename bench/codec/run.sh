#!/usr/bin/env bash
# The codecs beside their peers, in alternating rounds (bench/rounds.sh), file to file, the
# codec's pump called after every line:
#  - Base64 encode and decode of 100 MB beside coreutils base64;
#  - quoted-printable decode of 20 MB of mail text (GB2312 and ASCII words) beside
#    Debian's Python quopri (whose work is done by the C routine binascii.a2b_qp; Python's
#    start-up is part of its figure and is shown on its own line);
#  - the same quoted-printable decode beside Kestrel's own Base64 decoder on a Base64 input
#    of the same size (the goal: quoted-printable at least as fast).
# Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/codec/codec_bench"
python=/usr/bin/python3
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
bench_scratch codec 1500000

head -c 100000000 /dev/urandom >"$work/data"
base64 "$work/data" >"$work/data.coreutils.b64"
"$bench" base64-encode "$work/data" "$work/data.kestrel.b64" 2>/dev/null

# 20 MB of quoted-printable mail text: GB2312 and ASCII lines as a mail body holds them.
"$python" - "$work/text.qp" <<'PY'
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
qp_size=$(stat -c %s "$work/text.qp")
qp_mb=$(awk -v s="$qp_size" 'BEGIN { printf "%.0f", s / 1e6 }')
# Base64 lines (76 characters and CR LF) of the same size as the quoted-printable text.
head -c "$qp_size" "$work/data.kestrel.b64" >"$work/same.b64"

encode_ours() { rounds_time "$bench" base64-encode "$work/data" "$work/out" 2>/dev/null; }
encode_peer() { rounds_time sh -c "base64 '$work/data' >'$work/out'"; }
decode_ours() { rounds_time "$bench" base64-decode "$work/data.kestrel.b64" "$work/out" 2>/dev/null; }
decode_peer() { rounds_time sh -c "base64 -d '$work/data.coreutils.b64' >'$work/out'"; }
qp_ours() { rounds_time "$bench" qp-decode "$work/text.qp" "$work/out" 2>/dev/null; }
qp_peer() { rounds_time sh -c "'$python' -m quopri -d <'$work/text.qp' >'$work/out'"; }
same_b64() { rounds_time "$bench" base64-decode "$work/same.b64" "$work/out" 2>/dev/null; }
python_start() { rounds_time "$python" -c pass; }

rounds_header
rounds_row "Base64 encode 100 MB" encode_ours "base64" encode_peer
rounds_row "Base64 decode 100 MB" decode_ours "base64 -d" decode_peer
rounds_row "QP decode $qp_mb MB" qp_ours "python3 quopri -d" qp_peer
rounds_alone "python3 start-up (in its figure)" python_start
rounds_row "QP decode $qp_mb MB" qp_ours "Kestrel Base64, $qp_mb MB" same_b64
