#!/usr/bin/env bash
# The editor's record commands on 10,000 and 1,000,000 synthetic taglines (bench/gen_source.py,
# seeded), in process on the in-memory console (bench/commands_bench.cc): ^Y on a line and ^K R
# insert (each moves the rest of both files), ^Q F for a text found nowhere (reads every line),
# each the median of several runs, beside one plain pass reading both files as the baseline;
# the limits are 0.5 s, 0.5 s and 2 s at 1,000,000 taglines, and the peak memory should be the
# same at both sizes.
# Usage: bench/commands.sh [path-to-quipster, not used] (QUICK=1: fewer runs)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
runs=5
[[ "${QUICK:-0}" == 1 ]] && runs=2

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIPSTER_TESTS=OFF >/dev/null
cmake --build "$build" --target quipster_commands_bench >/dev/null
work="${BENCH_WORK:-}"
if [[ -z "$work" ]]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-commands-bench.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi

printf '%-12s %-22s %10s %10s %8s\n' taglines command seconds "x read" limit
for count in 10000 1000000; do
  dir="$work/db-$count"
  mkdir -p "$dir"
  python3 "$root/bench/gen_source.py" "$count" 3 "$dir/Test1.txt" "$dir/entries" >/dev/null
  rm -f "$dir/entries"
  "$build/quipster_commands_bench" "$dir" "$runs" >"$dir/result.tsv"
  awk -F'\t' -v n="$count" '
    $1 == "read_both_files_s" { printf "%-12s %-22s %10.4f %10s %8s\n", n, "read both files", $2, "1.00", "-" }
    $1 == "ctrl_y_line_s" { printf "%-12s %-22s %10.4f %10.2f %8s\n", n, "^Y on a line", $2, $3, "0.5 s" }
    $1 == "ctrl_k_r_insert_s" { printf "%-12s %-22s %10.4f %10.2f %8s\n", n, "^K R insert", $2, $3, "0.5 s" }
    $1 == "ctrl_q_f_not_found_s" { printf "%-12s %-22s %10.4f %10.2f %8s\n", n, "^Q F not found", $2, $3, "2 s" }
    $1 == "peak_rss_kb" { rss = $2 }
    END { printf "%-12s %-22s %10s KB\n", n, "peak memory", rss }' "$dir/result.tsv"
  rm -rf "$dir"
done
