#!/usr/bin/env bash
# The long fuzzing run: every libFuzzer target for ${FUZZ_SECONDS:-60} seconds each, in its
# own clang build (the test command runs each for 10 seconds).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exec "$root/scripts/run-fuzzers.sh" "${FUZZ_SECONDS:-60}"
