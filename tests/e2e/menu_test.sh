#!/usr/bin/env bash
# The database menu end to end in a real terminal (tmux, 80 x 25): `quipster /D` in a directory
# with two databases shows the menu, the statistics item, the change-database list, a change of
# the current database in the title, and Esc ends the run with the message file untouched and
# the terminal given back in its normal state.
# Usage: menu_test.sh <path-to-quipster> [build-dir]
set -euo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/records.sh"
scratch_directory quipster-menu-e2e
use_tmux_server "quipster-menu-e2e-$$"
tmux_session=menu
fail_stops=1

# Two databases whose sources are older than their compiled files, so nothing is compiled.
make_database() {  # base, then one line per tagline
  local base="$1" i=0 first=0
  shift
  : >"$work/$base.txt"
  : >"$work/$base.idx"
  : >"$work/$base.dta"
  for line in "$@"; do
    printf '%s\r\n\r\n' "$line" >>"$work/$base.txt"
    index_record "$i" 1 "$i" >>"$work/$base.idx"
    line_record "$line" >>"$work/$base.dta"
    i=$((i + 1))
  done
  touch -d '2 minutes ago' "$work/$base.txt"
  touch -d '1 minute ago' "$work/$base.idx" "$work/$base.dta"
}
make_database Test1 "A quip a day keeps the boredom away." "Second thoughts, first."
make_database Zeta "Last but not least." "Zed's not dead." "Omega knows best."
printf 'Hello,\r\n\r\nnothing to tag here.\r\n---\r\n' >"$work/GOLDED.MSG"
message_before="$(sha256sum <"$work/GOLDED.MSG")"

start_session \
  "cd '$work' && stty -a >stty.before; '$quipster' /D; echo \$? >exit.code; stty -a >stty.after; sleep 600"

wait_for "****** Quipster Database System ******"
wait_for "Current Database:    Test1        Current Path: C:"
wait_for "*** < Edit/View the current DBase > **"

keys Down Down Enter
wait_for "Statistical Breakdown"
wait_for "Total number of records:            2"
wait_for "Evaluation complete"
keys x
wait_for "*** < Compute statistical info.   > **"
screen_text | grep_quiet -F "Statistical Breakdown" && fail "the report stayed on the screen"

keys Up   # up from item 3 lands on item 2
wait_for "*** < Change the current Database > **"
keys Enter
wait_for "Name of new DataBase:"
wait_for "[   Test1]"
wait_for "     Zeta"
keys Down
wait_for "[    Zeta]"
keys Enter
wait_for "Current Database:     Zeta        Current Path: C:"
wait_for "****** Quipster Database System ******"

keys Escape
for _ in $(seq 100); do
  [[ -f "$work/exit.code" && -f "$work/stty.after" ]] && break
  sleep 0.1
done
[[ -f "$work/exit.code" ]] || fail "Esc did not end the program"
[[ "$(cat "$work/exit.code")" == 0 ]] || fail "exit code $(cat "$work/exit.code")"
[[ "$(sha256sum <"$work/GOLDED.MSG")" == "$message_before" ]] || fail "the message file was changed"
grep -qw -- "icanon" "$work/stty.after" || fail "the terminal was left without icanon"
grep -qw -- "echo" "$work/stty.after" || fail "the terminal was left without echo"
diff <(tr ' ' '\n' <"$work/stty.before" | sort) <(tr ' ' '\n' <"$work/stty.after" | sort) >/dev/null ||
  fail "the terminal settings differ after the run"
echo "PASS: database menu end to end"
