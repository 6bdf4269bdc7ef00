#!/usr/bin/env bash
# Enter on the first tagline of a database of 1,000,000 taglines: a split that adds a line and
# moves the rest of both files by it. Runs the program in-process on a scripted console
# (bench/lineedit_driver.cc) and prints
#   - the time of the Enter key itself, the median of several runs, against its 0.5 s budget;
#   - two whole runs measured side by side by hyperfine: the editor opened and left with Esc
#     (the baseline), and opened, Enter, Esc; their difference is the Enter key again and their
#     ratio shows what it adds to an editing session.
# Usage: bench/lineedit.sh [--quick] [count]   (default 1,000,000 taglines)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build-bench"
quick=0
[[ "${1:-}" == "--quick" ]] && quick=1 && shift
count="${1:-1000000}"
command -v hyperfine >/dev/null || {
  echo "lineedit: hyperfine is missing (tools/bench installs it)" >&2
  exit 1
}

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUIPSTER_TESTS=OFF >/dev/null
cmake --build "$build" --target quipster quipster_lineedit_bench >/dev/null
driver="$build/quipster_lineedit_bench"

work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-lineedit.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 "$root/bench/gen_source.py" "$count" 2 Test1.txt entries >/dev/null
rm -f entries
# Compile once, so that every measured run starts from fresh compiled files.
"$driver" '<Esc>' >/dev/null

runs=7
((quick)) && runs=2
# The time of each key of one run: the menu's Enter that opens the editor, the editor's Enter,
# and its Esc (which drops the edit again).
open_ms=() enter_ms=() esc_ms=()
for ((i = 0; i < runs; ++i)); do
  read -r o e x < <("$driver" '<Enter><Esc>' | awk '$1 == "key" { t[++n] = $3 } END { print t[1], t[2], t[3] }')
  open_ms+=("$o") enter_ms+=("$e") esc_ms+=("$x")
done
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
open="$(median "${open_ms[@]}")"
enter="$(median "${enter_ms[@]}")"
esc="$(median "${esc_ms[@]}")"

hyperfine -N --style basic --output=pipe --warmup 1 --runs "$runs" --export-json "$work/runs.json" \
  -n "open, Esc" "$driver '<Esc>'" \
  -n "open, Enter, Esc" "$driver '<Enter><Esc>'" >&2

python3 - "$work/runs.json" "$count" "$open" "$enter" "$esc" <<'PY'
import json, sys
runs = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
count = int(sys.argv[2])
opening, enter, esc = (float(v) for v in sys.argv[3:6])
base = runs["open, Esc"]["median"] * 1000
edit = runs["open, Enter, Esc"]["median"] * 1000
print(f"line editing, {count:,} taglines:")
print(f"  Enter on the first tagline: {enter:.1f} ms (median key time; budget 500 ms, {enter / 500:.2f} of it)")
print(f"  the same runs: opening the editor {opening:.1f} ms, Esc after the edit {esc:.1f} ms")
print(f"  whole runs side by side: open+Esc {base:.1f} ms, open+Enter+Esc {edit:.1f} ms, "
      f"ratio {edit / base:.2f}, difference {edit - base:.1f} ms")
PY
