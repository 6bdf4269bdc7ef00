#!/usr/bin/env bash
# The import against a compile of the database it makes, pair by pair, with the real program:
#   - Debian's fortunes corpus (every data file of the `fortunes` package, one after the other in
#     one fortune file) imported into an empty database, against compiling the database that
#     results from its source text (`quipster /M /D`);
#   - 100,000 synthetic taglines (bench/gen_source.py, fortune format) imported into a compiled
#     database of 1,000,000, against compiling the resulting 1,100,000 from their source text.
# Each run starts from the same files (the database as it was, every output of the other side
# removed) after `sync`. Target: the import at most 1.2 x the compile. The import into a database
# that holds taglines waits for its new files to reach the disk before it puts them in place (the
# use counts are in no other file); the compile never waits, so the second pair is also run with
# the database's disk wait measured on its own (`sync` timed after a compile of the same files).
#
# Beside each pair, the floor of each side on the same bytes (bench/floor.cc), in the same
# rounds: the compile's (read the source text, write the two compiled files as new files) and the
# import's, what its own rules leave it no way around (read the file and the database's old
# index and line file, write the new source text, index and line file beside the old ones,
# forced to the disk when the database held taglines, and rename them over the old ones). Their
# ratio is the best the import could do against the compile: above 1.2 the target is out of
# reach while the import keeps its rules.
#
# Usage: bench/import.sh QUIPSTER
# Environment, as tools/bench sets it: QUICK=1 for fewer rounds, BENCH_WORK a scratch directory,
# PAIRS the pair-by-pair comparer.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "$1")"
if [[ -n "${BENCH_WORK:-}" ]]; then
  work="$BENCH_WORK"
else
  work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-import.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
fi
pairs=(${PAIRS:-python3 "$root/bench/pairs.py"})
floor="$work/bench_floor"
c++ -O2 -static -o "$floor" "$root/bench/floor.cc" 2>/dev/null || c++ -O2 -o "$floor" "$root/bench/floor.cc"
runs=15
((${QUICK:-0})) && runs=3

# prepare DIR: DIR/reset.sh puts the database Dest back as DIR/pristine holds it (none when
# empty) and removes the compile's outputs; DIR/All.txt is the source text the import makes.
prepare() {
  local dir="$1" input="$2"
  printf 'rm -f %q/Dest.* %q/.Dest.* %q/All.dta %q/All.idx\ncp -p %q/pristine/. %q/ 2>/dev/null || cp -rp %q/pristine/. %q/\n' \
    "$dir" "$dir" "$dir" "$dir" "$dir" "$dir" "$dir" "$dir" >"$dir/reset.sh"
  bash "$dir/reset.sh"
  (cd "$dir" && "$quipster" --import="$input" --database=Dest </dev/null)
  cp "$dir/Dest.txt" "$dir/All.txt"
  # The sizes of what both sides write, for the floors.
  sizes=()
  local f
  for f in txt idx dta; do sizes+=("$(stat -c %s "$dir/Dest.$f")"); done
  bash "$dir/reset.sh"
}

run_pairs() {  # run_pairs DIR INPUT LABEL
  local dir="$1" input="$2" label="$3"
  # The import reads the old index and line file and waits for the disk only when there are any.
  local old=() sync=() nowait=()
  local outs="Dest.txt ${sizes[0]} Dest.idx ${sizes[1]} Dest.dta ${sizes[2]}"
  if [[ -f "$dir/pristine/Dest.idx" ]]; then
    old=(Dest.idx Dest.dta)
    sync=(--sync)
    # The same without the disk wait, for what the bytes alone cost.
    nowait=(--ratio import_floor_nowait/compile_floor
      "import_floor_nowait=bash -c 'cd $dir && exec $floor --replace $input ${old[*]} -- $outs'")
  fi
  echo "== $label, pair by pair" >&2
  "${pairs[@]}" --runs "$runs" --sync --prepare "bash $dir/reset.sh" --label "$label" \
    --json "$dir/pairs.json" \
    --ratio import/compile --ratio import_floor/compile_floor \
    --ratio import/import_floor --ratio compile/compile_floor \
    "${nowait[@]:0:2}" \
    "import=bash -c 'cd $dir && exec $quipster --import=$input --database=Dest'" \
    "compile=bash -c 'cd $dir && exec $quipster /M /D /FAll'" \
    "import_floor=bash -c 'cd $dir && exec $floor --replace ${sync[*]} $input ${old[*]} -- $outs'" \
    "compile_floor=bash -c 'cd $dir && exec $floor All.txt All.dta ${sizes[2]} All.idx ${sizes[1]}'" \
    "${nowait[@]:2}"
}

# The fortunes corpus into an empty database.
corpus="$work/fortunes"
mkdir -p "$corpus/pristine"
while IFS= read -r f; do
  cat "$f"
  # A file that does not end its last entry with "%" would join it to the next file's first.
  [[ "$(tail -c 2 "$f")" == "%" ]] || printf '%%\n'
done < <(find /usr/share/games/fortunes -maxdepth 1 -type f ! -name '*.*' | sort) >"$corpus/corpus.fortune"
prepare "$corpus" "$corpus/corpus.fortune"
echo "import: the fortunes corpus, $(grep -c '^%$' "$corpus/corpus.fortune") entries, into an empty database" >&2
run_pairs "$corpus" "$corpus/corpus.fortune" "import of the fortunes corpus into an empty database"

# 100,000 into 1,000,000.
big="$work/big"
mkdir -p "$big/pristine"
python3 "$root/bench/gen_source.py" 1000000 2 "$big/pristine/Dest.txt" "$big/unused"
python3 "$root/bench/gen_source.py" 100000 3 "$big/unused.txt" "$big/new.fortune"
rm -f "$big/unused" "$big/unused.txt"
(cd "$big/pristine" && "$quipster" /M /D /FDest </dev/null >/dev/null 2>&1)
touch -d '1 minute ago' "$big/pristine/Dest.txt"
prepare "$big" "$big/new.fortune"
run_pairs "$big" "$big/new.fortune" "import of 100,000 taglines into a database of 1,000,000"

# What the second pair's disk wait costs: a compile followed by a timed sync of what it wrote.
bash "$big/reset.sh"
sync
waits=()
for ((i = 0; i < 5; ++i)); do
  bash "$big/reset.sh"
  sync
  (cd "$big" && "$quipster" /M /D /FAll </dev/null >/dev/null 2>&1)
  start=$(date +%s%N)
  sync
  waits+=($((($(date +%s%N) - start) / 1000000)))
done
printf 'import: sync after a compile of 1,100,000 taglines: %s ms\n' "$(printf '%s\n' "${waits[@]}" | sort -n | sed -n 3p)"
