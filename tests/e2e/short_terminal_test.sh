#!/usr/bin/env bash
# Terminals shorter than the 25-row screen, end to end in tmux panes of 80 x 23 and 80 x 22 (an
# 80 x 24 terminal running tmux, with one status row and with two): the menu shows its items,
# its help lines and the current database, with the cursor where the menu keeps it; back from
# the statistics report the help lines are there again; the editor shows its status row, the
# cursor's row as the editing area scrolls, and the prompt row while it is answered;
# Esc ends the run with code 0. A pane of 80 x 21 is refused with code 1.
# Usage: short_terminal_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
export LC_ALL=C.UTF-8
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/records.sh"
scratch_directory quipster-short-e2e

# A tagline of two lines, then 29 one-liners; the source older than the compiled files.
make_database() {
  local dir="$1" i
  mkdir -p "$dir"
  printf 'Short screens, tall tales\r\nand a cursor in view\r\n\r\n' >"$dir/Tags.txt"
  index_record 0 2 5 1994 3 7 1 >"$dir/Tags.idx"
  { line_record "Short screens, tall tales"; line_record "and a cursor in view"; } >"$dir/Tags.dta"
  for i in $(seq 1 29); do
    printf 'Tagline number %s\r\n\r\n' "$i" >>"$dir/Tags.txt"
    index_record $((i + 1)) 1 0 1994 3 7 1 >>"$dir/Tags.idx"
    line_record "Tagline number $i" >>"$dir/Tags.dta"
  done
  touch -d '2 minutes ago' "$dir/Tags.txt"
  touch -d '1 minute ago' "$dir/Tags.idx" "$dir/Tags.dta"
}
# start_pane <rows> <command>: the command in a new pane of 80 x rows on a server of its own.
start_pane() {
  use_tmux_server "quipster-short-$$-$1"
  new_session -d -s "$tmux_session" -x 80 -y "$1" "$2"
  "${tmux[@]}" set -sg escape-time 0
}
# cursor_on <column> <text> <what>: the cursor stands at the column (from 1) of a pane row that
# holds the text, within 5 seconds.
cursor_on() {
  local got="" row
  for _ in $(seq 50); do
    read -r column row < <("${tmux[@]}" display -p -t "$tmux_session" '#{cursor_x} #{cursor_y}')
    got=$(screen_text | sed -n "$((row + 1))p")
    [[ "$column" == $(($1 - 1)) && "$got" == *"$2"* ]] && return 0
    sleep 0.1
  done
  fail "cursor at column $((column + 1)) of '$got', want column $1 of a row with '$2' after: $3"
}
# shows_all <what> <text>...: the pane shows each text.
shows_all() {
  local what="$1" text
  shift
  for text in "$@"; do wait_for "$text" || fail "$what: '$text' not in view"; done
}

for rows in 22 23; do
  fail_context="80 x $rows"
  dir="$work/$rows"
  make_database "$dir"
  start_pane "$rows" \
    "cd '$dir' && '$quipster' /D /FTags; echo \$? >'$dir/exit.code'; sleep 600"

  # The menu with its current database, its items and its help lines; the cursor where the menu
  # keeps it, below the marker's row.
  wait_for "*** < Edit/View the current DBase > **" || continue
  shows_all "the menu" "Current Database:     Tags" "****** Quipster Database System ******" \
    "***   Merge separate DataBases      **" "<CR> to execute a selection" \
    " ESC to exit database system"
  cursor_on 58 "**************************************" "the menu"

  # The statistics report and back.
  keys Down Down Enter
  wait_for "Evaluation complete"
  keys x
  wait_for "*** < Compute statistical info.   > **"
  shows_all "back from the report" " ESC to exit database system"
  keys Up Up

  # The editor: the status row, the cursor on the first tagline's first line.
  keys Enter
  wait_for "☻ Record:            0    Size:   2" || continue
  shows_all "the editor" "<* Insert is OFF *>" "<* Press F1 for Help *>"
  cursor_on 1 "Short screens, tall tales" "the editor"
  # Down past the last row in use: the area scrolls and the cursor's row stays in view.
  for i in $(seq 1 12); do keys Down; done
  cursor_on 1 "Tagline number 12" "Down to tagline 12"
  shows_all "Down to tagline 12" "<* Insert is OFF *>"
  # The prompt row while it is answered, then the tagline found.
  keys C-q f
  wait_for "Find text:"
  keys -l "number 2"
  cursor_on 20 "Find text: number 2" "typing the text to find"
  keys Enter
  cursor_on 16 "Tagline number 2" "the tagline found"

  keys Escape
  wait_for "*** < Edit/View the current DBase > **"
  keys Escape
  exit_code_is 0 "$dir/exit.code" "Esc from the menu"
done

# One row fewer than the fewest: refused before anything happens.
fail_context="80 x 21"
dir="$work/21"
make_database "$dir"
before="$(cd "$dir" && sha256sum Tags.*)"
start_pane 21 \
  "cd '$dir' && '$quipster' /D /FTags 2>'$dir/small.err'; echo \$? >'$dir/exit.code'; sleep 600"
exit_code_is 1 "$dir/exit.code" "a pane of 80 x 21"
grep -qF "terminal too small (80 x 21); it needs at least 80 x 22." "$dir/small.err" ||
  fail "no message: $(cat "$dir/small.err")"
[[ "$(cd "$dir" && sha256sum Tags.*)" == "$before" ]] || fail "the database changed"

finish "the screens in terminals of 80 x 22 and 80 x 23"
