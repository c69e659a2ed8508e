#!/usr/bin/env bash
# Opening a message with a large attachment in the viewer, beside the core's decode of the
# same message (what the viewer is built on), at 5 MB and 50 MB: the time until the text
# is shown, and the peak memory of each. The viewer should stay within 1.5 times the
# decode, and neither should grow with the attachment. The first viewer of a run also pays
# for loading the fonts and the desktop's type database, so a later one is shown too. Needs the Release build in
# $BUILD_DIR (bench/run).
set -euo pipefail
BUILD_DIR=${BUILD_DIR:-$(cd "$(dirname "$0")/../.." && pwd)/build-release}
bench="$BUILD_DIR/bench/viewer/viewer_bench"
# shellcheck source=../scratch.sh
. "$(dirname "$0")/../scratch.sh"
bench_scratch viewer 800000
# shellcheck source=../rounds.sh
. "$(dirname "$0")/../rounds.sh"
# shellcheck source=../windows.sh
. "$(dirname "$0")/../windows.sh"

window_settings
viewer_ours() { seconds_of "$bench" viewer "$work"; }
again_ours() { seconds_of "$bench" again "$work"; }
decode_core() { seconds_of "$bench" decode "$work"; }

rounds_header
for mb in 5 50; do
  attached_message "$work/mail/in" "$mb"
  rounds_row "first viewer of a run, $mb MB" viewer_ours "core decode alone" decode_core
  rounds_row "a later viewer, $mb MB" again_ours "core decode alone" decode_core
  read -r _ vm _ < <("$bench" viewer "$work" 2>/dev/null)
  read -r _ dm _ < <("$bench" decode "$work" 2>/dev/null)
  awk -v a="$vm" -v b="$dm" -v s="$mb" 'BEGIN { printf "  peak memory, %d MB attachment: viewer %.1f MB, core decode %.1f MB\n", s, a / 1024, b / 1024 }'
done
