#!/usr/bin/env bash
# A whole editing session end to end in a real terminal (tmux, 80 x 25): ^N splits a line and
# stays, BackSpace takes the blank left at the split, typing on past the end of a row in insert
# mode wraps its last word onto a new line of the same tagline, Enter adds a line that is then
# typed into, ^Y deletes a line, ^K R I inserts a tagline that is typed into, ^Q F and ^L find
# each hit in turn, Del takes a character there, and ^K D keeps it all: the source text is
# byte for byte what the session made, and no working copy is left.
# Usage: editing_session_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib/tmux_session.sh"
scratch_directory quipster-session-e2e
use_tmux_server "quipster-session-$$"

# A row of 74 characters ending in a word: typing on at its end passes column 80.
long="Bravo: rows fill up quickly when a writer keeps on typing, on and on, past"
dir="$work/db"
mkdir -p "$dir"
printf '%s\r\n' "Alpha one two three" "" "$long" "" "Charlie first" "Charlie second" \
  "Charlie third" "" "Delta charlie's friend" "" >"$dir/Tags.txt"
start_session \
  "cd '$dir' && env TERM=xterm-256color '$quipster' /D /FTags; echo \$? >'$work/exit.code'; sleep 600"

wait_for "*** < Edit/View the current DBase > **" || exit 1
keys Enter
wait_for "<* Press F1 for Help *>" || exit 1
wait_for "$(header 0 1)"
keys Insert
wait_for "<* Insert is  ON *>"

# ^N splits before "two" and the cursor stays; BackSpace takes the blank left behind.
keys C-f C-f
cursor_at 11 7 "^F ^F"
keys C-n
wait_for "$(header 0 2)"
row_is 8 "two three" "^N"
cursor_at 11 7 "^N"
keys BSpace
cursor_at 10 7 "BackSpace"
row_is 7 "Alpha one" "BackSpace"

# Typing on at the end of the long row: when it would pass column 80, "again" goes to a new
# line of the same tagline and the typing goes on behind it there.
keys Down Down End
cursor_at 75 10 "Down Down End"
keys -l " again!"
wait_for "$(header 1 2)"
row_is 10 "$long" "the wrap"
row_is 11 "again!" "the wrap"
cursor_at 7 11 "the wrap"
keys Insert
wait_for "<* Insert is OFF *>"
keys -l " more"
row_is 11 "again! more" "typing on the new line"

# Enter at the end of Charlie's last line adds an empty line, typed into; ^Y takes the second.
keys Down Down Down End
cursor_at 14 15 "to the end of Charlie third"
keys Enter
wait_for "$(header 2 4)"
cursor_at 1 16 "Enter"
keys -l "Charlie fourth"
row_is 16 "Charlie fourth" "typing the new line"
keys Up Up C-y
wait_for "$(header 2 3)"
row_is 14 "Charlie third" "^Y"

# A tagline inserted in front of Delta, typed into.
keys Down Down Down
cursor_at 15 17 "down to Delta"
keys C-k r
wait_for "<A>ppend file? <I>nsert @ 3 <Q>uit?"
keys i
wait_for "$(header 4 1)"
cursor_at 1 17 "^K R I"
keys -l "Echo inserted"
row_is 17 "Echo inserted" "typing the new tagline"
row_is 19 "Delta charlie's friend" "^K R I"

# Find from the first tagline on, then each next hit; Del takes the apostrophe after the last.
keys C-q f
wait_for "Find text:"
keys -l "charlie"
keys Enter
cursor_at 7 7 "^Q F charlie"
[[ "$(screen_text | sed -n 6p)" == "$(header 2 3)"* ]] || fail "the first hit's tagline is not first"
keys C-l
cursor_at 7 8 "^L"
keys C-l
cursor_at 7 9 "^L again"
keys C-l
cursor_at 13 7 "^L to Delta"
[[ "$(screen_text | sed -n 6p)" == "$(header 4 1)"* ]] || fail "the last hit's tagline is not first"
keys Right Delete
row_is 7 "Delta charlies friend" "Del"

keys C-k d
wait_for "****** Quipster Database System ******" || exit 1
printf '%s\r\n' "Alpha one" "two three" "" "$long " "again! more" "" "Charlie first" \
  "Charlie third" "Charlie fourth" "" "Echo inserted" "" "Delta charlies friend" "" \
  >"$work/want.txt"
cmp -s "$dir/Tags.txt" "$work/want.txt" ||
  fail "the source text is: $(od -c "$dir/Tags.txt" | head -30)"
files_are "$dir" "Tags.dta Tags.idx Tags.txt"
keys Escape
exit_code_is 0 "$work/exit.code"

finish "an editing session end to end"
