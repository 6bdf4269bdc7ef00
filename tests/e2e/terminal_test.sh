#!/usr/bin/env bash
# End to end: the real program in an 80 x 25 tmux pane. The banner shows; the help shows its
# two blocks and stays readable after the end; a bad parameter ends with code 9 and leaves the
# terminal usable (echo and line mode back); TERM=dumb runs as without a terminal; a too small
# terminal is refused with code 1.
# Usage: terminal_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
tmux=(tmux -u -L "quipster-terminal-$$" -f /dev/null)
trap '"${tmux[@]}" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT

source "$(dirname "$0")/lib/fail.sh"
pane() { "${tmux[@]}" capture-pane -p -t term; }
# wait_for <fixed text> [seconds]: true once the pane shows the text.
wait_for() {
  local tries=$(( ${2:-10} * 20 ))
  for _ in $(seq "$tries"); do
    pane | grep_quiet -F -- "$1" && return 0
    sleep 0.05
  done
  return 1
}
# The typed command lines spell the markers they wait for (END=, MODES:) split in two, so that
# only the output matches.
run() { "${tmux[@]}" send-keys -t term -l -- "$1"; "${tmux[@]}" send-keys -t term Enter; }
fresh_screen() {
  run "clear"
  for _ in $(seq 100); do pane | grep_quiet -F "END=" || return 0; sleep 0.05; done
}

cd "$scratch" || exit 1
"${tmux[@]}" new-session -d -s term -x 80 -y 25 \
  "env PS1='$ ' TERM=tmux-256color bash --norc --noprofile"
wait_for '$' || { echo "no shell in the pane"; exit 1; }

# The banner.
run "'$quipster'; echo END''=\$?"
wait_for "Quipster Version 1.04" || fail "no banner"
# Leave whatever comes after the banner (the menu waits for Esc).
for _ in $(seq 15); do
  wait_for "END=" 1 && break
  "${tmux[@]}" send-keys -t term Escape
done
wait_for "END=" 1 || fail "the plain run did not end"

# The help: the first block, a key, the second block, exit code 0.
fresh_screen
run "'$quipster' /H; echo END''=\$?"
if wait_for "<press any key to continue>"; then
  pane | grep_quiet -F "/H - Help [ this text ]" || fail "help: first block incomplete"
  pane | grep_quiet -F "/D - Cancels implementation" && fail "help: second block before the key"
  [[ "$("${tmux[@]}" display -p -t term '#{alternate_on}')" == 0 ]] ||
    fail "the program runs on the alternate screen"
  "${tmux[@]}" send-keys -t term x
  wait_for "END=" || fail "help: did not end after a key"
  pane | grep_quiet -F "END=0" || fail "help: exit code $(pane | grep -o 'END=[0-9]*')"
  # After the end the help text is still there, with the prompt below its last line.
  pane | grep_quiet -F "/D - Cancels implementation of tagline insertion." ||
    fail "help: second block not readable after the end"
  last_help=$(pane | grep -nF "casually curious." | cut -d: -f1)
  end_line=$(pane | grep -nF "END=" | cut -d: -f1)
  [[ -n "$last_help" && -n "$end_line" && "$end_line" -gt "$last_help" ]] ||
    fail "help: the shell wrote over the last help lines"
  pane | grep_quiet '^\$ x' && fail "help: the key reached the shell"
else
  fail "help: no first block (needs the command line stage)"
fi

# A bad parameter: the message, exit code 9, and a terminal in its usual modes again.
fresh_screen
run "'$quipster' /Fbad.name; echo END''=\$?"
if wait_for "END="; then
  pane | grep_quiet -F "Command line parameter syntax error" || fail "bad parameter: no message"
  pane | grep_quiet -F "END=9" || fail "bad parameter: exit code $(pane | grep -o 'END=[0-9]*')"
else
  fail "bad parameter: did not end"
fi
run "echo \"MO\"\"DES: \$(stty -a | grep -ow -E -- '-?(icanon|echo)' | sort | paste -sd' ')\""
wait_for "MODES:" || fail "the terminal does not answer after the run"
pane | grep_quiet -F "MODES: echo icanon" || fail "terminal modes not restored: $(pane | grep MODES)"

# A terminal that cannot move its cursor (TERM=dumb) is no terminal: the whole job without
# waiting, the last screen on standard error.
printf 'Dumb luck beats smart planning.\r\n' >Test1.txt
fresh_screen
run "TERM=dumb '$quipster' /O /N 2>dumb.err; echo END''=\$?"
if wait_for "END=" 20; then
  pane | grep_quiet -F "END=0" || fail "TERM=dumb /O /N: exit code $(pane | grep -o 'END=[0-9]*')"
  grep -qF "|_| Dumb luck beats smart planning." dumb.err ||
    fail "TERM=dumb /O /N: no tagline on standard error"
else
  fail "TERM=dumb /O /N: did not end"
fi
fresh_screen
run "TERM=dumb '$quipster' /D 2>dumb-menu.err; echo END''=\$?"
if wait_for "END=" 20; then
  pane | grep_quiet -F "END=0" || fail "TERM=dumb /D: exit code $(pane | grep -o 'END=[0-9]*')"
else
  fail "TERM=dumb /D: the menu waited for keys"
  "${tmux[@]}" send-keys -t term Escape Escape Escape
fi

# Sizes left in the environment (LINES and COLUMNS from a resize long past) do not count: the
# terminal's own size does.
fresh_screen
run "LINES=20 COLUMNS=70 '$quipster' /O /N; echo END''=\$?"
wait_for "END=" 20 || fail "stale LINES and COLUMNS: did not end"
pane | grep_quiet -F "END=0" || fail "stale LINES and COLUMNS: exit code $(pane | grep -o 'END=[0-9]*')"
pane | grep_quiet -F "|_| Dumb luck beats smart planning." ||
  fail "stale LINES and COLUMNS: no tagline on the screen"

# Too small a terminal: refused before anything happens, with code 1.
fresh_screen
"${tmux[@]}" resize-window -t term -x 70 -y 20
sleep 0.3
run "'$quipster'; echo END''=\$?"
wait_for "END=" || fail "small terminal: did not end"
pane | grep_quiet -F "END=1" || fail "small terminal: exit code $(pane | grep -o 'END=[0-9]*')"
pane | grep_quiet -F "it needs at least 80 x 22" || fail "small terminal: no message"
pane | grep_quiet -F "Quipster Version" && fail "small terminal: the program ran"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  pane
  exit 1
fi
echo "terminal behaves"
