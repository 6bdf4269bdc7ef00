#!/usr/bin/env bash
# --print, the signature command, against one `fortune FILE` call on the same entries, pair by
# pair, at 10,000 and 1,000,000 taglines (with a /O /N run beside them); and a shaped pick (--max-lines=4 --max-width=72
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
  # /O /N, the tagline on the screen of a run without a terminal, for comparison: the
  # commands run in the database's directory.
  cd "$dir"
  "${pairs[@]}" --runs "$runs" --warmup 3 --label "--print $count" \
    --ratio print/fortune --ratio shown/fortune \
    "print=$quipster --print --database=$dir/Test1" "fortune=$fortune $dir/entries" \
    "shown=$quipster /O /N"
  if [[ $count == 1000000 ]]; then
    "${pairs[@]}" --runs "$runs" --warmup 3 --label "shaped --print $count" \
      --ratio shaped/print --ratio shaped/fortune \
      "shaped=$quipster --print --database=$dir/Test1 --max-lines=4 --max-width=72 --least-used" \
      "print=$quipster --print --database=$dir/Test1" "fortune=$fortune $dir/entries"
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
