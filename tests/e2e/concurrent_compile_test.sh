#!/usr/bin/env bash
# Many runs of the real program started together on one database whose source is newer than its
# compiled files, so every run compiles: each must complete (exit code 0), and the database they
# leave must be a complete compile.
# Usage: concurrent_compile_test.sh <path-to-quipster> <build-dir>
set -euo pipefail
bin=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
awk 'BEGIN { for (i = 1; i <= 20000; i++) printf "Shared tagline %d.\r\n\r\n", i }' >Test1.txt
failures=0
for round in 1 2 3 4 5 6; do
  rm -f Test1.idx Test1.dta
  pids=()
  for i in $(seq 12); do
    ("$bin" /O /N </dev/null >"log$i" 2>&1) &
    pids+=($!)
  done
  for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
      failures=$((failures + 1))
      echo "round $round, run $((i + 1)) failed: $(grep -i 'error\|not found' "log$((i + 1))" | head -1)"
    fi
  done
  touch Test1.txt
done
records=$(($(stat -c %s Test1.idx) / 18))
echo "failed runs: $failures of 72; $records index records"
((failures == 0 && records == 20000))
