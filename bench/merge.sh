#!/usr/bin/env bash
# The merge against a compile of the same taglines: two compiled databases of 500,000 synthetic
# taglines each (Alpha and Beta, bench/gen_source.py, different seeds) merged into a new one,
# Merged, its source text included, against compiling the 1,000,000 taglines of both from their
# source text (All.txt, Alpha's text followed by Beta's). Both run in bench/merge_driver.cc, the
# same program over the in-memory console (the merge is reached only through its dialogue), and
# for reference the compile also as a whole `quipster /M /D` run. Then the peak memory (max RSS)
# of the merge of 2 x 500,000 against a merge of 2 x 5,000: it is to stay flat.
#
# Usage: bench/merge.sh QUIPSTER   (QUIPSTER in a CMake build tree, e.g. build-bench/quipster)
# Environment, as tools/bench sets it: QUICK=1 for fewer rounds, BENCH_WORK a scratch directory,
# PAIRS the pair-by-pair comparer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "$1")"
build="$(dirname "$quipster")"
if [[ -n "${BENCH_WORK:-}" ]]; then
  work="$BENCH_WORK"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-merge.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
pairs=(${PAIRS:-python3 "$root/bench/pairs.py"})
runs=20
((${QUICK:-0})) && runs=3
half=500000
small=5000

cmake --build "$build" --target quipster_merge_driver >/dev/null
driver="$build/quipster_merge_driver"

# make DIR N: Alpha and Beta of N taglines each, compiled (their sources older than the compiled
# files, so the merge compiles nothing), and All.txt with the taglines of both.
make_pair() {
  local dir="$1" n="$2"
  mkdir -p "$dir"
  python3 "$root/bench/gen_source.py" "$n" 11 "$dir/Alpha.txt" "$dir/alpha.entries"
  python3 "$root/bench/gen_source.py" "$n" 12 "$dir/Beta.txt" "$dir/beta.entries"
  cat "$dir/Alpha.txt" "$dir/Beta.txt" >"$dir/All.txt"
  rm -f "$dir"/*.entries
  touch -d '1 minute ago' "$dir/Alpha.txt" "$dir/Beta.txt"
  "$driver" compile "$dir" Alpha
  "$driver" compile "$dir" Beta
  # Every run starts without the outputs of any.
  printf 'rm -f %q/Merged.* %q/All.dta %q/All.idx %q/.*~\n' "$dir" "$dir" "$dir" "$dir" \
    >"$dir/reset.sh"
}
big="$work/big"
make_pair "$big" "$half"
make_pair "$work/small" "$small"

# The merge's result, checked once: every tagline of both, the source text of both.
bash "$big/reset.sh"
"$driver" merge "$big" Alpha Beta Merged
"$driver" compile "$big" All
[[ $(stat -c %s "$big/Merged.idx") == $((2 * half * 18)) ]] ||
  { echo "merge: Merged.idx does not hold $((2 * half)) records" >&2; exit 1; }
cmp -s "$big/Merged.dta" "$big/All.dta" || { echo "merge: Merged.dta differs from All.dta" >&2; exit 1; }
cmp -s "$big/Merged.txt" "$big/All.txt" || { echo "merge: Merged.txt differs from All.txt" >&2; exit 1; }

echo "== merge of 2 x $half taglines into a new database against a compile of $((2 * half)), pair by pair" >&2
"${pairs[@]}" --runs "$runs" --sync --prepare "bash $big/reset.sh" --label "merge 2 x $half" \
  --json "$work/merge-pairs.json" \
  "merge=$driver merge $big Alpha Beta Merged" \
  "compile=$driver compile $big All" \
  "quipster=bash -c 'cd $big && exec $quipster /M /D /FAll'"

peak_kb() {  # peak_kb DIR: the median max RSS of three merges in DIR
  for _ in 1 2 3; do
    bash "$1/reset.sh"
    /usr/bin/time -f %M -o "$work/rss" "$driver" merge "$1" Alpha Beta Merged
    cat "$work/rss"
  done | sort -n | sed -n 2p
}
big_kb="$(peak_kb "$big")"
small_kb="$(peak_kb "$work/small")"
awk -v b="$big_kb" -v s="$small_kb" -v n="$half" -v m="$small" 'BEGIN {
  printf "merge peak memory: %.1f MB for 2 x %d taglines, %.1f MB for 2 x %d\n", b / 1024, n, s / 1024, m
}'
