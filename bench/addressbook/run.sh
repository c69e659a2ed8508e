#!/usr/bin/env bash
# Address book and assistant figures beside a peer, in alternating rounds (bench/rounds.sh):
#  - importing 2,000 nicknames: the book's index and box files are locked and opened once,
#    each entry is appended to both with writes of its own, and both files are flushed
#    once, at the end; the peer, Debian's Python, opens two files once, appends the same
#    entries to them with a write per entry and file, and flushes both once at the end;
#  - 2,000 nickname lookups in that book beside one grep -F -i -x run over the nickname list;
#  - filing 20,000 subjects through 50 rules beside grep -F -i -f with the 50 conditions.
# Python's start-up is part of its figure and is shown on its own line.
# Builds nothing: bench/run builds into $BUILD_DIR.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/addressbook/addressbook_bench"
python=/usr/bin/python3
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
bench_scratch addressbook 100000

"$python" - "$work" <<'PY'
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

import_ours() {
  rm -f "$work/address.IND" "$work/address.BOX"
  rounds_time "$bench" import "$work/nndbase.txt" "$work/address"
}
import_peer() {
  rm -f "$work/peer.IND" "$work/peer.BOX"
  rounds_time "$python" -c '
import os, sys
index, box, source = sys.argv[1:]
record = bytes(176)
lines = open(source, "rb").readlines()
fds = [os.open(name, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600) for name in (box, index)]
for alias, note in zip(lines[0::2], lines[1::2]):  # one entry: its alias and note lines
    os.write(fds[0], b"\x10" * 16 + alias + note)
    os.write(fds[1], record)
for fd in fds:
    os.fsync(fd)
    os.close(fd)
' "$work/peer.IND" "$work/peer.BOX" "$work/nndbase.txt"
}
lookup_ours() { rounds_time "$bench" lookup "$work/address" "$work/nicknames.txt"; }
lookup_peer() {
  rounds_time sh -c "sed -n 's/^alias \([^ ]*\) .*/\1/p' '$work/nndbase.txt' | grep -F -i -x -c -f '$work/nicknames.txt'"
}
rules_ours() { rounds_time "$bench" rules "$work/assist.dat" "$work/subjects.txt"; }
rules_peer() { rounds_time grep -F -i -c -f "$work/conditions.txt" "$work/subjects.txt"; }
python_start() { rounds_time "$python" -c pass; }

rounds_header
rounds_row "import 2,000 nicknames, one flush" import_ours "python append, one fsync" import_peer
rounds_row "2,000 lookups in 2,000 entries" lookup_ours "grep -F -i -x -f" lookup_peer
rounds_row "file 20,000 subjects, 50 rules" rules_ours "grep -F -i -f" rules_peer
rounds_alone "python3 start-up (in its figures)" python_start
