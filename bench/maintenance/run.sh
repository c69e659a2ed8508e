#!/usr/bin/env bash
# Mailbox maintenance on 100,000 messages of about 4 KB (a ~400 MB box file, 30 % of it
# deleted texts) in a temporary directory on the same disk as the copy it is compared with:
# statistics, the index check, compress against cp (and cp + flush, since compress flushes
# its files), peak memory of compress at two sizes, and encrypt / decrypt throughput.
set -euo pipefail
bin=$BUILD_DIR/bench/maintenance/kestrel_maintenance_bench
work=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-maint-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

seconds() { local s=$(date +%s.%N); "$@"; awk -v a="$s" -v b="$(date +%s.%N)" 'BEGIN { printf "%.3f", b - a }'; }
mb() { awk -v n="$(stat -c %s "$1")" 'BEGIN { printf "%.1f", n / 1048576 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$bin" generate "$work/big" 100000 4096 30
box_mb=$(mb "$work/big.BOX")
echo "mailbox: 100000 messages, box file ${box_mb} MB"
"$bin" stats "$work/big"
"$bin" check "$work/big"
cp_s=$(seconds cp "$work/big.BOX" "$work/copy.BOX")
rm -f "$work/copy.BOX"
cps_s=$(seconds sh -c "cp '$work/big.BOX' '$work/copy.BOX' && sync '$work/copy.BOX'")
rm -f "$work/copy.BOX"
compress_line=$("$bin" compress "$work/big")
echo "$compress_line"
compress_s=$(echo "$compress_line" | awk '{print $2}')
echo "peer: cp of the box file ${cp_s} s, cp + sync ${cps_s} s"
echo "compress speed vs cp: $(ratio "$cp_s" "$compress_s")x (goal >= 0.5x); vs cp + sync: $(ratio "$cps_s" "$compress_s")x"
"$bin" stats "$work/big"
"$bin" check "$work/big"

compressed_mb=$(mb "$work/big.BOX")
"$bin" generate "$work/small" 10000 4096 30
echo "peak memory of compress, 10000 messages: $("$bin" compress "$work/small" | sed 's/.*peak memory //')"
"$bin" generate "$work/big" 100000 4096 30
echo "peak memory of compress, 100000 messages: $("$bin" compress "$work/big" | sed 's/.*peak memory //')"

enc=$("$bin" encrypt "$work/big"); echo "$enc"
dec=$("$bin" decrypt "$work/big"); echo "$dec"
echo "cipher throughput on ${compressed_mb} MB: encrypt $(ratio "$compressed_mb" "$(echo "$enc" | awk '{print $2}')") MB/s, decrypt $(ratio "$compressed_mb" "$(echo "$dec" | awk '{print $2}')") MB/s"
