#!/usr/bin/env bash
# The editor's record commands end to end in a real terminal (tmux, 80 x 25): ^Q F finds a
# tagline, ^Q R goes back to the first, ^Y deletes a line at once and a one-line tagline after
# the blinking question, ^K R A appends an empty tagline that is then typed into, and ^K D keeps
# it all: the source text holds exactly the taglines the editor showed, and no copy is left.
# ^Q, ^Y and ^K must reach the program as keys (the terminal in raw mode).
# Usage: record_commands_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib/tmux_session.sh"
scratch_directory quipster-records-e2e
use_tmux_server "quipster-records-$$"


dir="$work/db"
mkdir -p "$dir"
printf 'Alpha quip one\r\n\r\nBravo first line\r\nBravo second line\r\n\r\nCharlie three\r\n\r\n' \
  >"$dir/Tags.txt"
start_session \
  "cd '$dir' && env TERM=xterm-256color '$quipster' /D /FTags; echo \$? >'$work/exit.code'; sleep 600"

wait_for "*** < Edit/View the current DBase > **" || exit 1
keys Enter
wait_for "<* Press F1 for Help *>" || exit 1
wait_for "$(header 0 1)"

# Find, case-blind: the cursor on the last character of the hit, its tagline first.
keys C-q f
wait_for "Find text:"
keys -l "CHARLIE"
keys Enter
wait_for "$(header 2 1)"
cursor_at 7 7 "^Q F CHARLIE"
[[ "$(screen_text | sed -n 6p)" == "$(header 2 1)"* ]] || fail "the hit's tagline is not first"

# Back to the first tagline; the second line of Bravo goes at once.
keys C-q r
cursor_at 1 7 "^Q R"
keys Down Down
cursor_at 1 10 "Down Down"
keys C-y
wait_for "$(header 1 1)"
screen_text | grep_quiet -F "Bravo second line" && fail "the deleted line is still shown"

# The one-line Alpha goes after the question.
keys C-q r
cursor_at 1 7 "^Q R again"
keys C-y
wait_for "**** Delete this tagline??? ****"
keys y
wait_for "$(header 1 1)    Calls:"
[[ "$(screen_text | sed -n 7p)" == "Bravo first line" ]] || fail "Alpha was not removed"

# A new tagline at the end, typed into.
keys C-k r
wait_for "<A>ppend file? <I>nsert @ 0 <Q>uit?"
keys a
wait_for "$(header 2 1)"
keys -l "Delta new"
wait_for "Delta new"

keys C-k d
wait_for "****** Quipster Database System ******" || exit 1
printf 'Bravo first line\r\n\r\nCharlie three\r\n\r\nDelta new\r\n\r\n' >"$work/want.txt"
cmp -s "$dir/Tags.txt" "$work/want.txt" ||
  fail "the source text is: $(od -c "$dir/Tags.txt" | head -20)"
files_are "$dir" "Tags.dta Tags.idx Tags.txt"
keys Escape
exit_code_is 0 "$work/exit.code"

finish "record commands end to end"
