#!/usr/bin/env bash
# Address book and assistant figures beside a peer measured in the same run:
#  - importing 2,000 nicknames (every entry durable on disk before the next) beside Python
#    writing and fsyncing the same entries one file each;
#  - 2,000 nickname lookups in that book beside grep -F -i -x over the nickname list;
#  - filing 20,000 subjects through 50 rules beside grep -F -i -f with the 50 conditions.
# Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/addressbook/addressbook_bench"
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-addressbook-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

python3 - "$work" <<'PY'
import random, struct, sys
work = sys.argv[1]
random.seed(3)
with open(f"{work}/nndbase.txt", "w", newline="") as f:
    for i in range(2000):
        f.write(f"alias nick{i} user{i}@example.cn\r\nnote nick{i} line one\x03line two\r\n")
with open(f"{work}/nicknames.txt", "w") as f:
    for i in range(2000):
        f.write(f"NICK{random.randrange(4000)}\n")
def text(s):
    b = s.encode()
    return struct.pack("<H", len(b)) + b
rules = b"CONDOR_ASSIST 1.0\r\n" + struct.pack("<H", 50)
with open(f"{work}/conditions.txt", "w") as f:
    for i in range(50):
        word = f"topic{i:02d}"
        f.write(word + "\n")
        rules += struct.pack("<HH", 1, 1) + text("") + text("") + text("") + text(word) + text(f"Box{i}") + struct.pack("<H", 1)
open(f"{work}/assist.dat", "wb").write(rules)
with open(f"{work}/subjects.txt", "w") as f:
    for i in range(20000):
        f.write(f"Re: news about TOPIC{random.randrange(100):02d} and more\n")
PY

seconds() {  # runs the command, prints its wall time in seconds
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null
  t1=$(date +%s.%N)
  awk -v a="$t0" -v b="$t1" 'BEGIN { printf "%.3f", b - a }'
}
row() {  # name, count, our seconds, peer name, peer seconds
  awk -v n="$1" -v c="$2" -v a="$3" -v p="$4" -v b="$5" 'BEGIN {
    printf "%-34s %8.3f s %9.0f /s   %-22s %8.3f s %9.0f /s\n", n, a, c / a, p, b, c / b }'
}

printf "%-34s %23s   %-22s %23s\n" "operation" "Kestrel" "peer" ""
t=$(seconds "$bench" import "$work/nndbase.txt" "$work/address")
p=$(seconds python3 -c '
import os, sys
d = sys.argv[1]; os.mkdir(d)
for i, line in enumerate(open(sys.argv[2], "rb")):
    fd = os.open(f"{d}/{i}", os.O_WRONLY | os.O_CREAT, 0o600)
    os.write(fd, line); os.fsync(fd); os.close(fd)
' "$work/fsynced" "$work/nndbase.txt")
row "import 2,000 nicknames" 2000 "$t" "python write+fsync" "$p"
t=$(seconds "$bench" lookup "$work/address" "$work/nicknames.txt")
p=$(seconds sh -c "sed -n 's/^alias \([^ ]*\) .*/\1/p' '$work/nndbase.txt' | grep -F -i -x -c -f '$work/nicknames.txt'")
row "2,000 lookups in 2,000 entries" 2000 "$t" "grep -F -i -x -f" "$p"
t=$(seconds "$bench" rules "$work/assist.dat" "$work/subjects.txt")
p=$(seconds grep -F -i -c -f "$work/conditions.txt" "$work/subjects.txt")
row "file 20,000 subjects, 50 rules" 20000 "$t" "grep -F -i -f" "$p"
