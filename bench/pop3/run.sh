#!/usr/bin/env bash
# POP3 receive benchmark: a sandboxed Dovecot on loopback holding N messages; Kestrel's
# client fetches them all in one session (plain, and implicit TLS) and files each as a
# file; mpop, a command-line POP3 client, does the same into a Maildir. Messages stay on
# the server, so every run fetches the same mailbox. Builds nothing: bench/run builds into
# $BUILD_DIR first. Needs root (the sandbox's mail uid).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${BUILD_DIR:-$root/build-release}
bench=$build/bench/pop3/pop3_bench
count=${POP3_BENCH_MESSAGES:-2000}
size=${POP3_BENCH_BYTES:-4096}

work=$(mktemp -d)
chmod 755 "$work"
cleanup() { bash "$root/scripts/test-servers/dovecot.sh" stop "$work/server" >/dev/null; rm -rf "$work"; }
trap cleanup EXIT
bash "$root/scripts/test-servers/dovecot.sh" start "$work/server" >/dev/null
bash "$root/scripts/test-servers/dovecot.sh" load "$work/server" "$count" "$size"
. "$work/server/env"

now() { date +%s.%N; }
fresh() { rm -rf "$work/out"; mkdir -p "$work/out"/{cur,new,tmp}; }

kestrel() {  # security port host
  fresh
  local start end
  start=$(now)
  "$bench" "$3" "$2" "$1" "$CA_FILE" "$POP3_USER" "$POP3_PASSWORD" "$work/out/new" >/dev/null
  end=$(now)
  echo "$end - $start" | bc -l
}
mpop_run() {  # tls-options...
  fresh
  rm -f "$work/uidls"
  local start end
  start=$(now)
  mpop --host=127.0.0.1 --auth=user --user="$POP3_USER" --passwordeval="echo $POP3_PASSWORD" \
    --keep=on --only-new=off --uidls-file="$work/uidls" --delivery=maildir,"$work/out" \
    --quiet "$@" </dev/null
  end=$(now)
  echo "$end - $start" | bc -l
}
files() { find "$work/out" -type f | wc -l; }

printf '%s messages of about %s bytes, best of 3 runs\n' "$count" "$size"
printf '%-22s %12s %12s\n' "" "kestrel (s)" "mpop (s)"
for mode in plain tls; do
  best_k=999999; best_m=999999
  for _ in 1 2 3; do
    if [ $mode = plain ]; then
      k=$(kestrel none "$POP3_PORT" 127.0.0.1); kn=$(files)
      m=$(mpop_run --port="$POP3_PORT" --tls=off); mn=$(files)
    else
      k=$(kestrel tls "$POP3S_PORT" localhost); kn=$(files)
      m=$(mpop_run --port="$POP3S_PORT" --tls=on --tls-starttls=off --tls-trust-file="$CA_FILE" --host=localhost); mn=$(files)
    fi
    [ "$kn" = "$count" ] || { echo "kestrel filed $kn of $count" >&2; exit 1; }
    [ "$mn" = "$count" ] || { echo "mpop filed $mn of $count" >&2; exit 1; }
    best_k=$(echo "if ($k < $best_k) $k else $best_k" | bc -l)
    best_m=$(echo "if ($m < $best_m) $m else $best_m" | bc -l)
  done
  printf '%-22s %12.3f %12.3f\n' "$mode ($count msgs)" "$best_k" "$best_m"
done
