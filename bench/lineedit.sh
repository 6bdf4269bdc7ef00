#!/usr/bin/env bash
# Enter on the first tagline of a database of 1,000,000 synthetic taglines: a split that adds a
# line to the tagline and moves the rest of both files by it. Runs the program in-process on a
# scripted console (bench/lineedit_driver.cc: /D, menu item 1, the keys, Esc out of the menu)
# and prints
#   - the time of the editor's Enter key itself (from reading it to the next read), the median
#     of several runs, against its budget of 0.5 s, with the editor's opening and the Esc after
#     the edit from the same runs;
#   - two whole runs compared pair by pair (bench/pairs.py, alternating): the editor opened and
#     left with Esc, the baseline, against opened, Enter, Esc;
#   - ^K D after one typed character (from reading the D to the editor's return: the last
#     write of the window, the source text exported from the working copies and both put in
#     place) against ExportSource alone on the same database in the same process setting
#     (quipster_lineedit_bench --export), in alternation, each run on the database restored
#     with its dates and synced; the median of the ratios within the pairs with their spread;
#     once with the ^K at once after the edit, once 3 s after it (a real pause: the disk has
#     had a user's moment to write out the working copies, which the first edit starts);
#   - the peak memory (max RSS) of each run.
# Usage: bench/lineedit.sh [path-to-quipster] [count]   (QUICK=1: fewer runs)
# The driver is built in the quipster binary's build tree.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
count="${2:-1000000}"
build="$(dirname "$quipster")"
pairs="${PAIRS:-python3 $root/bench/pairs.py}"
work="${BENCH_WORK:-}"
if [[ -z "$work" ]]; then
  work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-lineedit.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
if [[ "${QUICK:-0}" == 1 ]]; then runs=3; else runs=11; fi

cmake --build "$build" --target quipster_lineedit_bench >/dev/null
driver="$build/quipster_lineedit_bench"

cd "$work"
python3 "$root/bench/gen_source.py" "$count" 2 Test1.txt entries >/dev/null
rm -f entries
# The first run compiles; every measured one starts from fresh compiled files.
"$driver" '<Esc>' >/dev/null

# Each key's time in one run: the menu's Enter that opens the editor, the editor's Enter and
# its Esc, which drops the edit again.
open_ms=() enter_ms=() esc_ms=()
for ((i = 0; i < runs; ++i)); do
  sync
  read -r o e x < <("$driver" '<Enter><Esc>' |
    awk '$1 == "key" { t[++n] = $3 } END { print t[1], t[2], t[3] }')
  open_ms+=("$o") enter_ms+=("$e") esc_ms+=("$x")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
enter="$(median "${enter_ms[@]}")"
printf 'line editing, %s taglines (median of %d runs):\n' "$count" "$runs"
awk -v e="$enter" -v o="$(median "${open_ms[@]}")" -v x="$(median "${esc_ms[@]}")" 'BEGIN {
  printf "  Enter on the first tagline: %.1f ms (budget 500 ms: %.2f of it)\n", e, e / 500
  printf "  in the same runs: the editor opening %.1f ms, Esc after the edit %.1f ms\n", o, x
}'
# Peak memory of the Enter runs here and on a database of 10,000 taglines: flat in the size.
rss_of() { "$driver" "$@" | awk '$1 == "rss" { print $2 }'; }
rss_large="$(rss_of '<Enter><Esc>')"
mkdir -p small
(cd small && python3 "$root/bench/gen_source.py" 10000 2 Test1.txt entries >/dev/null &&
  rm -f entries && "$driver" '<Esc>' >/dev/null)
rss_small="$(cd small && rss_of '<Enter><Esc>')"
awk -v l="$rss_large" -v s="$rss_small" -v n="$count" 'BEGIN {
  printf "  peak RSS of open, Enter, Esc: %.1f MB at %d taglines, %.1f MB at 10000\n", l / 1024, n, s / 1024
}'
# shellcheck disable=SC2086
$pairs --runs "$runs" --warmup 1 --sync --label "line editing $count" \
  "open+Enter+Esc=$driver '<Enter><Esc>'" "open+Esc=$driver '<Esc>'"

# ^K D after one edit against the export alone. Both write Test1.txt and the editor replaces
# the compiled files, so every run starts from the same saved database, dates kept (the source
# stays older than the compiled files: no compile when the editor opens).
mkdir -p saved
cp -p Test1.txt Test1.dta Test1.idx saved/
restore() { cp -p saved/Test1.txt saved/Test1.dta saved/Test1.idx .; sync; }
pairs_kd=$((2 * runs))  # the first pair warms up and is left out
# kd_pairs PAUSE-MS: the pairs with that real pause between the edit and the ^K.
kd_pairs() {
  local pause="$1" i save alone
  : >kd.tsv
  for ((i = 0; i < pairs_kd; ++i)); do
    restore
    "$driver" --pause "$pause" 'x<C-K>d' >kd.out
    save="$(awk '$1 == "key" { if (prev == 11 && $2 == 100) t = $3; prev = $2 } END { print t }' \
      kd.out)"
    restore
    "$driver" --export >export.out
    alone="$(awk '$1 == "export" { print $2 }' export.out)"
    [[ -n "$save" && -n "$alone" ]] || { echo "lineedit: a ^K D run failed" >&2; exit 1; }
    ((i == 0)) || printf '%s\t%s\t%s\t%s\n' "$save" "$alone" \
      "$(awk '$1 == "rss" { print $2 }' kd.out)" "$(awk '$1 == "rss" { print $2 }' export.out)" \
      >>kd.tsv
  done
  python3 - kd.tsv "$pause" <<'PY'
import statistics, sys
rows = [tuple(map(float, l.split())) for l in open(sys.argv[1])]
ratios = sorted(r[0] / r[1] for r in rows)
def q(p):
    pos = p * (len(ratios) - 1); lo = int(pos); hi = min(lo + 1, len(ratios) - 1)
    return ratios[lo] + (ratios[hi] - ratios[lo]) * (pos - lo)
save = statistics.median(r[0] for r in rows); alone = statistics.median(r[1] for r in rows)
when = ("^K at once" if sys.argv[2] == "0" else f"^K {int(sys.argv[2]) / 1000:g} s after it")
print(f"  ^K D after one edit, {when} / the source export alone = "
      f"{statistics.median(ratios):.2f} x (budget 1.5 x; median of {len(rows)} pairs; middle half "
      f"{q(.25):.2f}-{q(.75):.2f}, all {ratios[0]:.2f}-{ratios[-1]:.2f}); ^K D {save:.1f} ms, "
      f"export {alone:.1f} ms; peak RSS {max(r[2] for r in rows) / 1024:.1f} MB and "
      f"{max(r[3] for r in rows) / 1024:.1f} MB")
PY
}
# At once is the worst case: the working copies have all to go out to the disk while ^K D waits.
kd_pairs 0
kd_pairs 3000
restore
