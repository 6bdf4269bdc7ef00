#!/usr/bin/env bash
# --sign, the editor hook that signs a draft, against what it stands in for: --print appended to
# the draft by a shell (`sh -c 'quipster --print >> draft'`), pair by pair, on a database of
# 10,000 taglines and a draft of 4 KB restored before every run. The load of the machine is
# printed before and after.
# Usage: bench/sign.sh [path-to-quipster]   (tools/bench runs it with QUICK, BENCH_WORK, PAIRS)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
work="${BENCH_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quipster-sign.XXXXXX")}"
pairs=(${PAIRS:-python3 $root/bench/pairs.py})
runs=40
((${QUICK:-0})) && runs=8

echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"
dir="$work/sign"
mkdir -p "$dir"
python3 "$root/bench/gen_source.py" 10000 3 "$dir/Test1.txt" "$dir/entries"
(cd "$dir" && "$quipster" /M /D </dev/null >/dev/null 2>&1)
for i in $(seq 64); do printf 'Line %d of the body of a mail, long enough to be a line.\n' "$i"; done \
  >"$dir/draft.orig"
printf 'cp %q %q\n' "$dir/draft.orig" "$dir/draft" >"$dir/reset.sh"
sync
cd "$dir"
"${pairs[@]}" --runs "$runs" --warmup 3 --prepare "bash $dir/reset.sh" --label "--sign 10000" \
  --ratio sign/append \
  "sign=$quipster --sign=$dir/draft --database=$dir/Test1" \
  "append=sh -c '$quipster --print --database=$dir/Test1 >> $dir/draft'"
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
