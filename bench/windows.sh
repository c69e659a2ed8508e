# Sourced by the benchmarks of the windows (viewer, compose, address book window), after
# bench_scratch has made $work:
#   window_settings            $work/kestrel.INI over the mail directory $work/mail
#   seconds_of CMD ARG...      the first figure (the seconds) of what CMD prints
#   attached_message BOX MB    the mailbox BOX (base path) holds one message with MB MB of
#                              random bytes attached, and nothing else
#   address_book SEED          a default book of 20,000 entries (Latin and Chinese
#                              nicknames, from the random SEED) in $work/mail/address; beside
#                              it $work/sorted.txt (the Latin nicknames sorted, for look(1)),
#                              $work/typed.txt (the first six letters of 20 of them) and
#                              $work/prefixes.txt (every prefix of those, one a line)
window_settings() {
  mkdir -p "$work/mail" "$work/Address"
  printf '[System]\r\nmailroot=%s\r\ninbox=in\r\noutbox=out\r\ntrashbox=trash\r\naddressbox=address\r\n' \
    "$work/mail" >"$work/kestrel.INI"
}

seconds_of() { "$@" 2>/dev/null | cut -d' ' -f1; }

attached_message() {
  rm -f "$1".*
  head -c "${2}000000" /dev/urandom >"$work/file"
  "$BUILD_DIR/bench/mime/mime_bench" encode "$1" "$work/file" >/dev/null
  rm -f "$work/file"
}

address_book() {
  /usr/bin/python3 - "$work" "$1" <<'PY'
import random, sys
work = sys.argv[1]
random.seed(int(sys.argv[2]))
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
typed = [name[:6] for name in random.sample(latin, 20)]
with open(f"{work}/typed.txt", "w") as f:
    f.write("\n".join(typed) + "\n")
with open(f"{work}/prefixes.txt", "w") as f:
    for name in typed:
        for k in range(1, len(name) + 1):
            f.write(name[:k] + "\n")
PY
  "$BUILD_DIR/bench/addressbook/addressbook_bench" import "$work/nndbase.txt" "$work/mail/address" >/dev/null
}
