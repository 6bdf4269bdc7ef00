#!/usr/bin/env bash
# --print, the signature command, against one `fortune FILE` call on the same entries, pair by
# pair, at 10,000 and 1,000,000 taglines; and a shaped pick (--max-lines=4 --max-width=72
# --least-used) on 1,000,000 against the plain --print and fortune, with its median time. The
# load of the machine is printed before and after.
# Usage: bench/print.sh [path-to-quipster]   (tools/bench runs it with QUICK, BENCH_WORK, PAIRS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
work="${BENCH_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quipster-print.XXXXXX")}"
pairs=(${PAIRS:-python3 $root/bench/pairs.py})
runs=30
((${QUICK:-0})) && runs=8
fortune=/usr/games/fortune
[[ -x "$fortune" ]] || { echo "bench/print.sh: fortune-mod is not installed" >&2; exit 1; }

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for count in 10000 1000000; do
  dir="$work/print-$count"
  mkdir -p "$dir"
  python3 "$root/bench/gen_source.py" "$count" 3 "$dir/Test1.txt" "$dir/entries"
  strfile -s "$dir/entries" "$dir/entries.dat" >/dev/null
  (cd "$dir" && "$quipster" /M /D </dev/null >/dev/null 2>&1)
  sync
  "${pairs[@]}" --runs "$runs" --warmup 3 --label "--print $count" \
    "print=$quipster --print --database=$dir/Test1" "fortune=$fortune $dir/entries"
  if [[ $count == 1000000 ]]; then
    "${pairs[@]}" --runs "$runs" --warmup 3 --label "shaped --print $count" \
      --ratio shaped/print --ratio shaped/fortune \
      "shaped=$quipster --print --database=$dir/Test1 --max-lines=4 --max-width=72 --least-used" \
      "print=$quipster --print --database=$dir/Test1" "fortune=$fortune $dir/entries"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
