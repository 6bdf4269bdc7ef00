#!/usr/bin/env bash
# The merge end to end in a real terminal (tmux, 80 x 25): `quipster /D` in a directory with the
# databases Test1 and Zeta; menu item 4 merges Test1 and Zeta into a new database Both, keeping
# Test1 and destroying Zeta; the menu's title then names Both. Afterwards Both holds the five
# taglines record by record (use counts and dates carried over), its source text is written,
# Zeta's files are gone, and the next /N run tags the message from Both without compiling it
# again: the use counts survive the merge's export.
# Usage: merge_test.sh <path-to-quipster> [build-dir]
set -euo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/records.sh"
scratch_directory quipster-merge-e2e
use_tmux_server "quipster-merge-e2e-$$"
tmux_session=merge
fail_stops=1

# A database of one-line taglines "text:uses", its source older than its compiled files.
make_database() {  # base year tagline...
  local base="$1" year="$2" i=0
  shift 2
  : >"$work/$base.txt"
  : >"$work/$base.idx"
  : >"$work/$base.dta"
  for tagline in "$@"; do
    printf '%s\r\n\r\n' "${tagline%:*}" >>"$work/$base.txt"
    index_record "$i" 1 "${tagline##*:}" "$year" >>"$work/$base.idx"
    line_record "${tagline%:*}" >>"$work/$base.dta"
    i=$((i + 1))
  done
  touch -d '2 minutes ago' "$work/$base.txt"
  touch -d '1 minute ago' "$work/$base.idx" "$work/$base.dta"
}
make_database Test1 1994 "A quip a day keeps the boredom away.:3" "Second thoughts, first.:5"
make_database Zeta 1996 "Last but not least.:7" "Zed's not dead.:11" "Omega knows best.:13"

start_session \
  "cd '$work' && '$quipster' /D; echo \$? >exit.code; sleep 600"

wait_for "****** Quipster Database System ******"
keys Down Down Down
wait_for "*** < Merge separate DataBases    > **"
keys Enter
wait_for "Select First"
wait_for "Source DataBase:"
wait_for "[   Test1]"
keys Enter
wait_for "Select Second"
keys Down
wait_for "[    Zeta]"
keys Enter
wait_for "Name of Source DataBase:"
keys BSpace BSpace BSpace BSpace BSpace B o t h Enter
wait_for "Function: Merge Bases"
wait_for "Source File A: Test1"
wait_for "Source File B: Zeta"
wait_for "Desitation  C: Both"
wait_for "Destroy contents of A when completed? (y/N)"
keys n
wait_for "Destroy contents of A when completed?  No"
wait_for "Destroy contents of B when completed? (y/N)"
keys y
wait_for "Current Database:     Both        Current Path: C:"
wait_for "****** Quipster Database System ******"
keys Escape
for _ in $(seq 100); do
  [[ -f "$work/exit.code" ]] && break
  sleep 0.1
done
[[ -f "$work/exit.code" ]] || fail "Esc did not end the program"
[[ "$(cat "$work/exit.code")" == 0 ]] || fail "exit code $(cat "$work/exit.code")"

# Both, record by record: Test1's two, then Zeta's three with their first lines moved on by 2.
{
  index_record 0 1 3 1994
  index_record 1 1 5 1994
  index_record 2 1 7 1996
  index_record 3 1 11 1996
  index_record 4 1 13 1996
} >"$work/expected.idx"
cmp -s "$work/expected.idx" "$work/Both.idx" || fail "Both.idx is not Test1's and Zeta's records"
cmp -s <(cat "$work/Test1.dta"; printf "$(line_record "Last but not least.")$(line_record "Zed's not dead.")$(line_record "Omega knows best.")") \
  "$work/Both.dta" || fail "Both.dta is not Test1's and Zeta's lines"
cmp -s <(cat "$work/Test1.txt"; printf "Last but not least.\r\n\r\nZed's not dead.\r\n\r\nOmega knows best.\r\n\r\n") \
  "$work/Both.txt" || fail "Both.txt is not the text of its taglines"
for ext in txt idx dta; do
  [[ -e "$work/Zeta.$ext" ]] && fail "Zeta.$ext was not destroyed"
  [[ -e "$work/Test1.$ext" ]] || fail "Test1.$ext was destroyed"
done

# The next run tags from Both without compiling it: one use count goes up by one, the others keep
# theirs (a compile would have set them all to 0 first).
printf 'Hello,\r\n\r\na message to tag.\r\n--- Editor 2.0\r\n' >"$work/GOLDED.MSG"
(cd "$work" && "$quipster" /N /FBoth </dev/null >run.out 2>&1) || fail "the /N run on Both failed"
uses() {
  local i sum=0
  for i in 0 1 2 3 4; do sum=$((sum + $(od -An -t d4 -j $((i * 18 + 14)) -N 4 "$work/Both.idx"))); done
  echo "$sum"
}
[[ "$(uses)" == $((3 + 5 + 7 + 11 + 13 + 1)) ]] || fail "the use counts after the next run add up to $(uses)"
grep -qF "Creating DataFile" "$work/run.out" && fail "the next run compiled Both again"
echo "PASS: merge end to end"
