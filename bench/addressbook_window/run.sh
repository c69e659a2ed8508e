#!/usr/bin/env bash
# The address book window over a default book of 20,000 entries (Latin and Chinese
# nicknames), on the offscreen platform: the window opened with every entry listed, and
# the time from a letter typed into its search field to the list shown with the entry
# selected (the median over the letters of 20 names typed one letter at a time; goal
# under 50 ms). Beside it, look(1) finding a three-letter prefix in the sorted list of the
# Latin nicknames by binary search (one process, its start-up included). Builds nothing:
# bench/run builds into $BUILD_DIR.
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/addressbook_window/addressbook_window_bench"
import="$BUILD_DIR/bench/addressbook/addressbook_bench"
python=/usr/bin/python3
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch addressbook_window 100000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"

mkdir -p "$work/mail" "$work/Address"
printf '[System]\r\nmailroot=%s\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n' \
  "$work/mail" >"$work/kestrel.INI"
"$python" - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(5)
syllables = "li wang zhang liu chen yang zhao huang zhou wu xu sun hu zhu gao lin he guo ma luo".split()
chinese = [c.encode("gb2312") for c in "王李张刘陈杨赵黄周吴徐孙胡朱高林何郭马罗"]
names = []
for i in range(20000):
    if i % 4 == 0:
        name = b"".join(random.choice(chinese) for _ in range(2)) + str(i).encode()
    else:
        name = (random.choice(syllables) + random.choice(syllables) + str(i)).encode()
    names.append(name)
with open(f"{work}/nndbase.txt", "wb") as f:
    for i, name in enumerate(names):
        f.write(b"alias " + name + b" user%d@example.cn\r\n" % i)
latin = sorted({n.decode() for n in names if n[0] < 128}, key=str.lower)
with open(f"{work}/sorted.txt", "w") as f:
    f.write("\n".join(latin) + "\n")
with open(f"{work}/typed.txt", "w") as f:
    for name in random.sample(latin, 20):
        f.write(name[:6] + "\n")
with open(f"{work}/prefixes.txt", "w") as f:
    for name in open(f"{work}/typed.txt").read().split():
        for k in range(1, len(name) + 1):
            f.write(name[:k] + "\n")
PY
"$import" import "$work/nndbase.txt" "$work/mail/address" >/dev/null

seconds_of() { "$@" 2>/dev/null | cut -d' ' -f1; }
open_ours() { seconds_of "$bench" open "$work"; }
search_ours() { seconds_of "$bench" search "$work"; }
prefix=$(sed -n 3p "$work/prefixes.txt")
look_peer() { rounds_time sh -c "look -f '$prefix' '$work/sorted.txt' || :"; }

read -r _ rows < <("$bench" open "$work" 2>/dev/null)
echo "  entries listed: $rows"
rounds_header
rounds_alone "open the window, 20,000 entries" open_ours
rounds_row "typed letter to list shown" search_ours "look -f, one prefix" look_peer
