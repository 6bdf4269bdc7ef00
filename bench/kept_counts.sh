#!/usr/bin/env bash
# The compile that keeps the use counts of an edited source text against a plain compile of the
# same text, pair by pair, at 10,000 and 1,000,000 synthetic taglines (bench/gen_source.py). The
# text is the compiled one with a tagline added at its start (every tagline after it moved) and
# is newer than the compiled files:
#   kept:  `quipster --print --database=...`, which compiles because the text is newer and
#          pairs every old tagline with its new place;
#   plain: `quipster /M --print --database=...`, the forced compile from the text alone;
# both then pick and count one tagline. Before each run the old compiled files are put back and
# dated in 2000. Then the peak memory (max RSS) of each at 1,000,000.
# Usage: bench/kept_counts.sh QUIPSTER   (tools/bench runs it with QUICK, BENCH_WORK, PAIRS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
if [[ -n "${BENCH_WORK:-}" ]]; then
  work="$BENCH_WORK"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-kept.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
pairs=(${PAIRS:-python3 "$root/bench/pairs.py"})

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
for count in 10000 1000000; do
  dir="$work/kept-$count"
  mkdir -p "$dir"
  python3 "$root/bench/gen_source.py" "$count" 5 "$dir/Test1.txt" "$dir/entries"
  rm -f "$dir/entries"
  (cd "$dir" && "$quipster" /M /D </dev/null >/dev/null 2>&1)
  cp "$dir/Test1.dta" "$dir/old.dta"
  cp "$dir/Test1.idx" "$dir/old.idx"
  { printf 'A tagline added in vim.\r\n\r\n'; cat "$dir/Test1.txt"; } >"$dir/new.txt"
  mv "$dir/new.txt" "$dir/Test1.txt"
  printf 'cp %q %q\ncp %q %q\ntouch -d 2000-01-01 %q %q\n' "$dir/old.dta" "$dir/Test1.dta" \
    "$dir/old.idx" "$dir/Test1.idx" "$dir/Test1.dta" "$dir/Test1.idx" >"$dir/reset.sh"
  sync
  if ((count == 1000000)); then runs=15; else runs=40; fi
  ((${QUICK:-0})) && runs=5
  "${pairs[@]}" --runs "$runs" --sync --prepare "bash $dir/reset.sh" \
    --label "kept counts $count" --ratio kept/plain \
    "kept=$quipster --print --database=$dir/Test1" \
    "plain=$quipster /M --print --database=$dir/Test1"
  if ((count == 1000000)); then
    for name in kept plain; do
      flag=""
      [[ $name == plain ]] && flag=/M
      bash "$dir/reset.sh"
      /usr/bin/time -f %M -o "$dir/rss" "$quipster" $flag --print --database="$dir/Test1" \
        </dev/null >/dev/null 2>&1
      echo "peak memory $name $count: $(cat "$dir/rss") KB"
    done
  fi
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
