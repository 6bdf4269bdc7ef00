#!/usr/bin/env bash
# The database menu end to end in a real terminal (tmux, 80 x 25): `quipster /D` in a directory
# with two databases shows the menu, the statistics item, the change-database list, a change of
# the current database in the title, and Esc ends the run with the message file untouched and
# the terminal given back in its normal state.
# Usage: menu_test.sh <path-to-quipster> [build-dir]
set -euo pipefail
quipster="$(realpath "$1")"
socket="quipster-menu-e2e-$$"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-menu-e2e.XXXXXX")"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "--- screen ---" >&2
  tmux -L "$socket" capture-pane -p -t menu >&2 2>/dev/null || true
  exit 1
}

# Little-endian fields of the index record: FirstLine (4), LineCount (2), date (4 x 2), UseCount (4).
# Each prints escapes (\\xNN) that index_record's printf turns into bytes.
le32() { printf '\\x%02x\\x%02x\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)) $((($1 >> 16) & 255)) $((($1 >> 24) & 255)); }
le16() { printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)); }
index_record() {  # first count uses
  printf "$(le32 "$1")$(le16 "$2")$(le16 1995)$(le16 6)$(le16 15)$(le16 4)$(le32 "$3")"
}
line_record() {  # text (at most 80 characters), padded with blanks to 81 bytes
  printf "$(printf '\\x%02x' "${#1}")"
  printf '%-80s' "$1"
}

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

tmux -L "$socket" -f /dev/null new-session -d -s menu -x 80 -y 25 \
  "cd '$work' && stty -a >stty.before; '$quipster' /D; echo \$? >exit.code; stty -a >stty.after; sleep 600"
tmux -L "$socket" set -sg escape-time 0

screen_text() { tmux -L "$socket" capture-pane -p -t menu; }
# Waits until the screen shows a text (grep -F), up to 10 seconds.
wait_for() {
  for _ in $(seq 100); do
    if screen_text | grep -qF -- "$1"; then return 0; fi
    sleep 0.1
  done
  fail "the screen never showed: $1"
}
keys() { tmux -L "$socket" send-keys -t menu "$@"; }

wait_for "****** Quipster Database System ******"
wait_for "Current Database:    Test1        Current Path: C:"
wait_for "*** < Edit/View the current DBase > **"

keys Down Down Enter
wait_for "Statistical Breakdown"
wait_for "Total number of records:            2"
wait_for "Evaluation complete"
keys x
wait_for "*** < Compute statistical info.   > **"
screen_text | grep -qF "Statistical Breakdown" && fail "the report stayed on the screen"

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
