#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer and UndefinedBehaviorSanitizer) in
# ${FUZZ_BUILD_DIR:-build-fuzz} and runs each fuzzer for the given number of seconds
# (default 60). Exits non-zero when a fuzzer finds a crash, a leak or a hang; the input
# that did it is left as crash-*/leak-*/timeout-* in the build dir's fuzz-findings folder.
# Usage: scripts/run-fuzzers.sh [seconds] [fuzzer-name ...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift || true
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKESTREL_FUZZ=ON -DKESTREL_SANITIZE=ON -DKESTREL_BENCH=OFF >/dev/null
# One fuzzer that does not build must not keep the others from running.
cmake --build "$build" --target kestrel_fuzzers -- -k 0 || echo "some fuzzers did not build"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for f in "$root"/tests/fuzz/*_fuzz.cpp; do names+=("$(basename "$f" .cpp)"); done
fi

findings="$build/fuzz-findings"
mkdir -p "$findings"
passed=0
failed=0
for name in "${names[@]}"; do
  corpus="$build/tests/fuzz/corpus/$name"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/tests/fuzz/seeds/$name" ] && seeds=("$root/tests/fuzz/seeds/$name")
  echo "== $name (${seconds}s)"
  if [ ! -x "$build/tests/fuzz/$name" ]; then
    echo "$name did not build"
    failed=$((failed + 1))
    continue
  fi
  if "$build/tests/fuzz/$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
       -artifact_prefix="$findings/$name-" -print_final_stats=1 "$corpus" "${seeds[@]}" \
       >"$findings/$name.log" 2>&1; then
    passed=$((passed + 1))
    grep -E '^(stat::number_of_executed_units|Done)' "$findings/$name.log" || true
  else
    failed=$((failed + 1))
    tail -n 40 "$findings/$name.log"
  fi
done
echo "fuzzers: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
