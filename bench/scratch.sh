# Sourced by the benchmark scripts: bench_scratch NAME KILOBYTES makes a scratch directory
# for NAME, in memory (/dev/shm) when it has that much room so that the disk does not
# decide the figures, else in $TMPDIR, and removes it when the script ends.
bench_scratch() {
  local scratch=${TMPDIR:-/tmp}
  [ -d /dev/shm ] && [ "$(df --output=avail -k /dev/shm | tail -1)" -gt "$2" ] && scratch=/dev/shm
  work=$(mktemp -d "$scratch/kestrel-$1-bench.XXXXXX")
  trap 'rm -rf "$work"' EXIT
}
