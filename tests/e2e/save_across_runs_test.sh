#!/usr/bin/env bash
# ^K D with another run at work on the same database while the editor is open, in real terminals
# (tmux, 80 x 25), the other run in a pane of its own or from a batch file:
#   - picks (/O /N runs) raise use counts meanwhile: ^K D saves the edit and keeps every count;
#   - a merge into the database (Zeta destroyed), a source text edited by hand and compiled by a
#     pick, a second editor saved first: ^K D refuses on row 5, the editor goes on, the database
#     stays as the other run left it, and Esc, Esc end the run with 0.
# Then kills: a merge killed at several moments leaves hidden copies (of its new destination
# too), and the next pick, on the current database, removes every one.
# Usage: save_across_runs_test.sh <quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
scratch_directory quipster-save-across-runs
use_tmux_server "quipster-save-across-$$"
refusal="Not saved: another run changed this DataBase while it was edited. Esc leaves."
menu="< Edit/View the current DBase >"

# taglines <stem> <count>: a source text of one-line taglines.
taglines() { awk -v s="$1" -v n="$2" 'BEGIN { for (i = 0; i < n; i++) printf "%s quip %d\r\n\r\n", s, i }'; }
# uses <file>: the sum of an index file's use counts.
uses() {
  python3 -c 'import struct, sys
d = open(sys.argv[1], "rb").read()
print(sum(struct.unpack_from("<i", d, 18 * i + 14)[0] for i in range(len(d) // 18)))' "$1"
}
state() { cat "$1/Test1.txt" "$1/Test1.idx" "$1/Test1.dta" | md5sum; }
hidden() { (cd "$1" && ls -A | grep '^\.' | tr '\n' ' '); }

new_case() {  # new_case <name>: $dir with Test1 (6 taglines, some counts raised) and Zeta
  fail_context="$1"
  dir="$work/$2"
  mkdir -p "$dir"
  taglines test 6 >"$dir/Test1.txt"
  taglines zeta 3 >"$dir/Zeta.txt"
  (cd "$dir" && "$quipster" /M /O /N </dev/null >/dev/null 2>&1 &&
    "$quipster" /M /O /N /FZeta </dev/null >/dev/null 2>&1 &&
    "$quipster" /O /N </dev/null >/dev/null 2>&1) || fail "the databases could not be made"
}
start_editor() {  # in session $tmux_session, directory $dir: /D, menu item 1, FIRST typed
  "${tmux[@]}" kill-session -t "$tmux_session" 2>/dev/null
  start_session "cd '$dir' && '$quipster' /D; echo \$? >exit.$tmux_session; sleep 600"
  wait_for "$menu" || return 1
  keys Enter
  wait_for "Record:" || return 1
  keys -l "$1"
  wait_for "$1" || return 1
}
leave_editor_and_menu() {  # Esc in the editor (when $1 is "editor"), then Esc in the menu
  if [[ "$1" == editor ]]; then
    keys Escape
  fi
  wait_for "****** Quipster Database System ******" || return 1
  sleep 0.3  # the menu drops the keys typed while an item ran
  keys Escape
  exit_code_is 0 "$dir/exit.$tmux_session" "the run"
}

# Picks meanwhile: the save keeps their counts.
new_case "picks meanwhile" picks
before=$(uses "$dir/Test1.idx")
tmux_session=first
start_editor FIRST
for _ in 1 2 3 4 5; do (cd "$dir" && "$quipster" /O /N </dev/null >/dev/null 2>&1) || fail "a pick failed"; done
[[ $(uses "$dir/Test1.idx") == $((before + 5)) ]] || fail "the picks did not count"
keys C-k d
leave_editor_and_menu saved
grep -q "^FIRST" "$dir/Test1.txt" || fail "the edit was not saved"
[[ $(uses "$dir/Test1.idx") == $((before + 5)) ]] || fail "counts after the save: $(uses "$dir/Test1.idx"), want $((before + 5))"
[[ -z "$(hidden "$dir")" ]] || fail "left beside the database: $(hidden "$dir")"

# refused <what>: ^K D in the first editor after the other run; the database as it left it.
refused() {
  local left
  left=$(state "$dir")
  tmux_session=first
  keys C-k d
  wait_for "$refusal" || return
  screen_text | grep_quiet -F "FIRST" || fail "the editor's screen is gone after the refusal"
  [[ "$(state "$dir")" == "$left" ]] || fail "the refused save changed the database"
  leave_editor_and_menu editor
  [[ "$(state "$dir")" == "$left" ]] || fail "Esc changed the database"
  [[ -z "$(hidden "$dir")" ]] || fail "left beside the database: $(hidden "$dir")"
}

# merge_test1_and_zeta_into <letters of the destination's name>: from the menu, item 4 chosen,
# Test1 and then Zeta picked, the destination's name typed over the one offered.
merge_test1_and_zeta_into() {
  keys Down Down Down
  wait_for "*** < Merge separate DataBases    > **"
  keys Enter
  wait_for "Select First"
  wait_for "[   Test1]"
  keys Enter
  wait_for "Select Second"
  keys Down
  wait_for "[    Zeta]"
  keys Enter
  wait_for "Name of Source DataBase:"
  keys BSpace BSpace BSpace BSpace BSpace "$@" Enter
}

new_case "a merge into the database" merge
tmux_session=first
start_editor FIRST
tmux_session=other
"${tmux[@]}" kill-session -t other 2>/dev/null
start_session "cd '$dir' && '$quipster' /D; echo \$? >exit.other; sleep 600"
wait_for "$menu"
merge_test1_and_zeta_into T e s t 1
wait_for "Destroy contents of B when completed? (y/N)"
keys y
leave_editor_and_menu merged
[[ -e "$dir/Zeta.idx" ]] && fail "the merge did not destroy Zeta"
grep -q "zeta quip 2" "$dir/Test1.txt" || fail "the merge did not reach Test1"
refused
grep -q "zeta quip 2" "$dir/Test1.txt" || fail "Zeta's taglines were lost"

new_case "a hand edit compiled by a pick" hand
tmux_session=first
start_editor FIRST
printf 'added by hand\r\n\r\n' >>"$dir/Test1.txt"
touch -d "@$(($(date +%s) + 3))" "$dir/Test1.txt"
(cd "$dir" && "$quipster" /O /N </dev/null >/dev/null 2>&1) || fail "the compiling pick failed"
refused
grep -q "added by hand" "$dir/Test1.txt" || fail "the hand-added tagline was lost"

new_case "a second editor saved first" second
tmux_session=first
start_editor FIRST
tmux_session=other
start_editor SECOND
keys C-k d
leave_editor_and_menu saved
grep -q "^SECOND" "$dir/Test1.txt" || fail "the second editor's save did not land"
refused
grep -q "^SECOND" "$dir/Test1.txt" || fail "the second editor's save was undone"

# Killed merges into a new destination leave hidden copies; the next pick removes them all, but
# for a copy the kill caught before it was given its permissions: that one could still be a live
# run's, about to lock it, and goes once it is 10 s old (aged here, then a second pick).
fail_context="killed merges"
dir="$work/kills"
mkdir -p "$dir"
taglines big 150000 >"$dir/Test1.txt"
taglines other 150000 >"$dir/Zeta.txt"
(cd "$dir" && "$quipster" /M /O /N </dev/null >/dev/null 2>&1 &&
  "$quipster" /M /O /N /FZeta </dev/null >/dev/null 2>&1) || fail "the databases could not be made"
left_some=0
for delay in 0 0.01 0.02 0.04 0.08; do
  tmux_session=kill
  start_session "cd '$dir' && exec '$quipster' /D"
  wait_for "$menu"
  pid="$("${tmux[@]}" display -p -t kill '#{pane_pid}')"
  merge_test1_and_zeta_into B o t h
  wait_for "Destroy contents of A when completed? (y/N)"
  keys n
  wait_for "Destroy contents of B when completed? (y/N)"
  keys n
  sleep "$delay"
  kill -KILL "$pid" 2>/dev/null
  "${tmux[@]}" kill-session -t kill 2>/dev/null
  [[ -n "$(hidden "$dir")" ]] && left_some=$((left_some + 1))
  echo "reliability killed merge after ${delay}s left: $(hidden "$dir")"
  (cd "$dir" && "$quipster" /O /N </dev/null >/dev/null 2>&1) || fail "the pick after the kill failed"
  left="$(hidden "$dir")"
  if [[ -n "$left" ]]; then
    for name in $left; do
      [[ "$(stat -c %a "$dir/$name")" == 0 ]] || fail "left after the next pick: $left"
      touch -d '-11 seconds' "$dir/$name"
    done
    (cd "$dir" && "$quipster" /O /N </dev/null >/dev/null 2>&1) || fail "the second pick failed"
    [[ -z "$(hidden "$dir")" ]] || fail "left after a pick 11 s later: $(hidden "$dir")"
  fi
  if [[ -e "$dir/Both.idx" ]]; then
    [[ -e "$dir/Both.txt" && -e "$dir/Both.dta" ]] || fail "Both is not whole after the next pick"
  fi
  rm -f "$dir"/Both.*
done
((left_some > 0)) || fail "no kill fell inside a merge"
finish "^K D beside other runs, and kills cleared by the next pick"
