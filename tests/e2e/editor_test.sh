#!/usr/bin/env bash
# The tagline editor end to end in a real terminal (tmux, 80 x 25), under each terminal
# description a pane commonly has: menu item 1 opens the editor on the database, the keys of a
# real keyboard move the cursor and the editing area (arrows, Home, End, PgUp, PgDn, the Ctrl
# keys and their ^-letter twins), F1 shows the help and a key puts the area back, Ins and ^V
# toggle the insert status, an extended key after ^K does nothing, ^K D without edits writes
# nothing, the deleting keys (Backspace, Ctrl+Backspace, Del, Ctrl+Del, Alt+Y, ^G, ^T) reach
# the editor, typed edits are dropped by Esc (the database byte for byte as it was) and kept by
# ^K D (in the source text and the line file, use counts and dates kept, no working copy left);
# then a run that tags a message takes the tagline chosen by hand with the cursor.
# Usage: editor_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/records.sh"
scratch_directory quipster-editor-e2e

# edit_row <row> <text> <keys...>: after the keys, the screen row reads the text (trailing
# blanks left out), within 5 seconds.
edit_row() {
  local row="$1" want="$2"
  shift 2
  keys "$@"
  row_is "$row" "$want" "$*"
}
# keys, then the cursor's column and row.
move() {
  local column="$1" row="$2"
  shift 2
  keys "$@"
  cursor_at "$column" "$row" "$*"
}

# Tags: a tagline of two lines, then 29 one-liners; the source is older than the compiled files.
make_database() {
  local dir="$1" i
  mkdir -p "$dir"
  printf 'The quick brown fox\r\njumps over the lazy dog\r\n\r\n' >"$dir/Tags.txt"
  index_record 0 2 5 1994 3 7 1 >"$dir/Tags.idx"
  { line_record "The quick brown fox"; line_record "jumps over the lazy dog"; } >"$dir/Tags.dta"
  for i in $(seq 1 29); do
    printf 'Tagline number %s\r\n\r\n' "$i" >>"$dir/Tags.txt"
    index_record $((i + 1)) 1 0 1994 3 7 1 >>"$dir/Tags.idx"
    line_record "Tagline number $i" >>"$dir/Tags.dta"
  done
  touch -d '2 minutes ago' "$dir/Tags.txt"
  touch -d '1 minute ago' "$dir/Tags.idx" "$dir/Tags.dta"
}
listing() { (cd "$1" && ls -A | sort && sha256sum Tags.*); }

for term in tmux-256color screen xterm-256color; do
  fail_context="$term"
  dir="$work/$term"
  make_database "$dir"
  before="$(listing "$dir")"
  # A server of our own for each terminal description.
  use_tmux_server "quipster-editor-$$-$term"
  rm -f "$work/exit.code"
  start_session \
    "cd '$dir' && env TERM=$term '$quipster' /D /FTags; echo \$? >'$work/exit.code'; sleep 600"

  wait_for "*** < Edit/View the current DBase > **" || continue
  keys Enter
  wait_for "☻ Record:            0    Size:   2    Calls:            5    Added:  3/ 7/1994" ||
    continue
  wait_for "The quick brown fox"
  wait_for "<* Insert is OFF *>"
  wait_for "<* Press F1 for Help *>"
  cursor_at 1 7 "the start"

  # Movement inside the first tagline: its lines are rows 7 and 8.
  move 1 8 Down
  move 24 8 End
  move 1 8 Home
  move 20 7 Left
  move 1 8 Right
  move 1 7 Up
  move 5 7 C-Right
  move 1 7 C-Left
  move 2 7 C-d
  move 1 7 C-s
  move 5 7 C-f
  move 1 7 C-a
  move 1 8 C-x
  move 1 7 C-e

  # Paging: PgDn makes the last tagline shown the first one.
  keys PPage
  wait_for "☻ Record:            0"
  keys NPage
  wait_for "☻ Record:            7"
  cursor_at 1 7 "PgDn"
  keys C-r
  wait_for "☻ Record:            0"
  keys C-c
  wait_for "☻ Record:            7"
  keys C-End
  wait_for "☻ Record:           29"
  cursor_at 18 7 "C-End"
  keys C-Home
  wait_for "☻ Record:            0"
  cursor_at 1 7 "C-Home"
  keys C-z
  wait_for "☻ Record:            1"
  keys C-w
  wait_for "☻ Record:            0"
  cursor_at 1 10 "C-z C-w"  # the cursor went down with its line

  # The help, and back with the key that ends it.
  keys F1
  wait_for "↑ -or- ^E => Cursor Up"
  wait_for "Esc  => Abort Changes and Exit"
  keys Down
  wait_for "☻ Record:            0"
  screen_text | grep_quiet -F "Cursor Up" && fail "the help stayed on the screen"
  cursor_at 1 12 "Down after the help"

  keys IC
  wait_for "<* Insert is  ON *>"
  keys C-v
  wait_for "<* Insert is OFF *>"

  # ^K then an extended key: nothing happens (no help, no typed semicolon).
  keys C-k
  wait_for "^K"
  keys F1
  sleep 0.3
  screen_text | grep_quiet -F "Cursor Up" && fail "F1 after ^K showed the help"
  move 1 10 Up

  # ^K D without edits: back in the menu, nothing written.
  keys C-k d
  wait_for "****** Quipster Database System ******"
  screen_text | grep_quiet -F "Record:" && fail "the editing area stayed on the screen"
  [[ "$(listing "$dir")" == "$before" ]] || fail "^K D without edits changed: $(listing "$dir")"

  # An edit dropped with Esc: the database is byte for byte as it was, and the next editing
  # run shows the old text.
  keys Enter
  wait_for "<* Press F1 for Help *>"
  keys C-Home
  wait_for "☻ Record:            0"
  keys X
  wait_for "Xhe quick brown fox"
  # The deleting keys reach the editor, on "jumps over the lazy dog" (overwriting).
  keys Down Home Right Right Right Right Right Right
  cursor_at 7 8 "Down, Right x 6"
  edit_row 8 "over the lazy dog" C-h   # Ctrl+Backspace: to the start of the line
  edit_row 8 "ver the lazy dog" DC
  edit_row 8 "er the lazy dog" C-g
  edit_row 8 "the lazy dog" C-t
  edit_row 8 "the lazy do" End BSpace
  edit_row 8 "the" Home C-Right M-y  # Alt+Y: to the end of the line
  edit_row 8 "" Home C-DC
  keys Escape
  wait_for "****** Quipster Database System ******"
  [[ "$(listing "$dir")" == "$before" ]] || fail "Esc after an edit left: $(listing "$dir")"
  keys Enter
  wait_for "<* Press F1 for Help *>"
  keys C-Home
  wait_for "The quick brown fox"

  # An edit kept with ^K D: in the source text and the line file; the index (use counts,
  # dates) as it was, the compiled files not older than the source text, no copy left.
  index_before="$(sha256sum <"$dir/Tags.idx")"
  keys X
  wait_for "Xhe quick brown fox"
  keys C-k d
  wait_for "****** Quipster Database System ******"
  head -c 21 "$dir/Tags.txt" | grep_quiet -F "Xhe quick brown fox" || fail "the source text lacks the edit"
  grep -qF "Xhe quick brown fox" "$dir/Tags.dta" || fail "the line file lacks the edit"
  [[ "$(sha256sum <"$dir/Tags.idx")" == "$index_before" ]] || fail "the index file changed"
  [[ ! "$dir/Tags.txt" -nt "$dir/Tags.idx" && ! "$dir/Tags.txt" -nt "$dir/Tags.dta" ]] ||
    fail "the compiled files are older than the source text"
  files_are "$dir" "Tags.dta Tags.idx Tags.txt"
  keys Escape
  exit_code_is 0 "$work/exit.code"
  "${tmux[@]}" kill-server 2>/dev/null

  # Choosing by hand: the tagline under the cursor goes into the message.
  rm -f "$work/exit.code"
  printf 'Hello,\r\n\r\nchosen by hand.\r\n---\r\n' >"$dir/GOLDED.MSG"
  # A server of its own again: the last one may still be going away.
  use_tmux_server "quipster-editor-$$-$term-choice"
  start_session \
    "cd '$dir' && env TERM=$term '$quipster' /FTags; echo \$? >'$work/exit.code'; sleep 600"
  wait_for "*** < Edit/View the current DBase > **" || continue
  keys Enter
  wait_for "<* Press F1 for Help *>" || continue
  keys C-Home
  wait_for "☻ Record:            0"
  move 1 12 Down Down Down  # onto "Tagline number 2"
  keys Escape
  wait_for "****** Quipster Database System ******"
  sleep 0.2
  keys Escape
  exit_code_is 0 "$work/exit.code" "tagging run"
  grep -qF "|_| Tagline number 2" "$dir/GOLDED.MSG" ||
    fail "the message does not hold the chosen tagline: $(cat "$dir/GOLDED.MSG")"
  [[ "$(grep -c '^|' "$dir/GOLDED.MSG")" == 1 ]] || fail "more than one tagline line in the message"
  "${tmux[@]}" kill-server 2>/dev/null
done

finish "tagline editor end to end"
