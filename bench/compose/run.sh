#!/usr/bin/env bash
# The compose window on the offscreen platform. A reply (and a forward) to a message whose
# attachments are 1 MB and 20 MB: the time until the window is shown and the peak memory,
# beside the core's decode of the same message; the reply should grow with neither, and
# the forward's memory neither (it writes the attachments to files). Then recipient
# completion over a default book of 20,000 entries: the time from a letter typed into the
# To field to the list of suggestions shown (the median over the letters of 20 names;
# goal under 50 ms), beside look(1) finding a prefix in the sorted nicknames. Needs the
# Release build in $BUILD_DIR (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/compose/compose_bench"
encode="$BUILD_DIR/bench/mime/mime_bench"
import="$BUILD_DIR/bench/addressbook/addressbook_bench"
python=/usr/bin/python3
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch compose 500000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"

mkdir -p "$work/mail" "$work/Address"
printf '[System]\r\nmailroot=%s\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n' \
  "$work/mail" >"$work/kestrel.INI"
seconds_of() { "$@" 2>/dev/null | cut -d' ' -f1; }
reply_ours() { seconds_of "$bench" reply "$work"; }
forward_ours() { seconds_of "$bench" forward "$work"; }
decode_core() { seconds_of "$encode" decode "$work/mail/in"; }

rounds_header
for mb in 1 20; do
  rm -f "$work/mail/in".*
  head -c "${mb}000000" /dev/urandom >"$work/file"
  "$encode" encode "$work/mail/in" "$work/file" >/dev/null
  rm -f "$work/file"
  rounds_row "reply opened, $mb MB attached" reply_ours "core decode alone" decode_core
  rounds_alone "forward opened, $mb MB attached" forward_ours
  read -r _ rm_ < <("$bench" reply "$work" 2>/dev/null)
  read -r _ fm_ < <("$bench" forward "$work" 2>/dev/null)
  awk -v r="$rm_" -v f="$fm_" -v s="$mb" 'BEGIN { printf "  peak memory, %d MB attached: reply %.1f MB, forward %.1f MB\n", s, r / 1024, f / 1024 }'
done

"$python" - "$work" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(7)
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
PY
"$import" import "$work/nndbase.txt" "$work/mail/address" >/dev/null
complete_ours() { seconds_of "$bench" complete "$work"; }
prefix=$(sed -n 1p "$work/typed.txt" | cut -c1-2)
look_peer() { rounds_time sh -c "look -f '$prefix' '$work/sorted.txt' >/dev/null || :"; }
rounds_row "typed letter to suggestions shown" complete_ours "look -f, one prefix" look_peer
