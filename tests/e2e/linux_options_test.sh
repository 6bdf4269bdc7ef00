#!/usr/bin/env bash
# End to end: the Linux options on the real binary. --print writes the tagline alone on
# standard output, in a pipe and in a terminal, and a failure as one line on standard error;
# Linux paths with blanks reach their files; a batch run in a terminal smaller than 80 x 22
# runs as without one, while a run with the menu is still refused there.
# Usage: linux_options_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
scratch_directory quipster-linux
use_tmux_server "quipster-linux-$$"
cd "$work" || exit 1

# A database in a directory whose name holds a blank, with one tagline of two lines.
mkdir -p "my tags" "my mail"
printf 'Signatures are short.\r\nThis one has two lines.\r\n' >"my tags/cookies.txt"
db="$work/my tags/cookies"

# in_pipe <name> <arguments...>: runs with no terminal; $code, <name>.out, <name>.err.
in_pipe() {
  local name="$1"; shift
  timeout 30 "$quipster" "$@" </dev/null >"$name.out" 2>"$name.err"
  code=$?
}
use_count() {  # the use count of record $2 in index file $1
  od -An -tu4 -j $((18 * $2 + 14)) -N4 "$1" | tr -d ' '
}
# only_line <file> <text>: the file is exactly this one line.
only_line() { [[ "$(cat "$1")" == "$2" && $(wc -l <"$1") -eq 1 ]]; }

in_pipe print --print --database "$db"
[[ $code -eq 0 ]] || fail "--print: exit code $code"
[[ "$(cat print.out)" == $'Signatures are short.\nThis one has two lines.' ]] ||
  fail "--print: standard output: $(cat -A print.out)"
grep -q $'\r' print.out && fail "--print: a CR on standard output"
[[ -s print.err ]] && fail "--print: standard error not empty: $(cat print.err)"
[[ "$(use_count "my tags/cookies.idx" 0)" == 1 ]] || fail "--print: the use count did not rise"

HOME="$work" in_pipe home --print '--database=~/my tags/cookies' --max-lines=2 --max-width=30
[[ $code -eq 0 && -s home.out && ! -s home.err ]] || fail "~/: exit code $code, $(cat home.err)"

# QUIPSTER_DATABASE names the database of a run in another directory that names none.
cd "my mail" || exit 1
HOME="$work" QUIPSTER_DATABASE='~/my tags/cookies.txt' in_pipe ../environment --print
cd "$work" || exit 1
[[ $code -eq 0 && "$(head -1 environment.out)" == "Signatures are short." && ! -s environment.err ]] ||
  fail "QUIPSTER_DATABASE: exit code $code, $(cat environment.err)"

# Failures: nothing on standard output, one line on standard error, the exit code, and no
# file left behind anywhere.
listing() { ls -AR | grep -v '\.\(out\|err\)$'; }
before="$(listing)"
in_pipe missing --print --database="$work/my tags/nothere"
[[ $code -eq 9 ]] || fail "missing database: exit code $code"
[[ -s missing.out ]] && fail "missing database: standard output: $(cat missing.out)"
only_line missing.err "quipster: Source file not found: $work/my tags/nothere.txt; to begin this database, write $work/my tags/nothere.txt with one tagline per paragraph (an empty line between them), or run quipster --import=FILE" ||
  fail "missing database: $(cat missing.err)"
in_pipe nofit --print --database "$db" --max-lines=1
[[ $code -eq 9 && ! -s nofit.out ]] || fail "no tagline fits: exit code $code"
only_line nofit.err "quipster: No tagline fits" || fail "no tagline fits: $(cat nofit.err)"
in_pipe withmessage --print --database "$db" /N
[[ $code -eq 9 && ! -s withmessage.out ]] || fail "--print /N: exit code $code"
only_line withmessage.err "quipster: Command line parameter syntax error (Argument: /N)" ||
  fail "--print /N: $(cat withmessage.err)"
# Standard output closed: the write fails, and says so.
timeout 30 "$quipster" --print --database "$db" </dev/null >&- 2>closed.err
code=$?
[[ $code -eq 101 ]] || fail "closed standard output: exit code $code"
only_line closed.err "$(head -1 closed.err)" && grep -qF "standard output" closed.err ||
  fail "closed standard output: $(cat closed.err)"
[[ "$(listing)" == "$before" ]] || fail "files left behind: $(diff <(echo "$before") <(listing))"

# The other options' answers and refusals.
in_pipe version --version
[[ $code -eq 0 ]] && only_line version.out "quipster 1.04" && [[ ! -s version.err ]] ||
  fail "--version: $code $(cat version.out)"
in_pipe help --help
[[ $code -eq 0 ]] && grep -q -- "^  --print " help.out && grep -q "^  /N " help.out ||
  fail "--help: $code"
in_pipe backslash /N --message 'a\b'
[[ $code -eq 1 ]] && only_line backslash.err "quipster: a path with a backslash cannot be named here: a\\b" ||
  fail "backslash path: $code $(cat backslash.err)"
in_pipe unknown /N --colour=red
[[ $code -eq 9 ]] || fail "unknown option: exit code $code"
grep -qxF "Command line parameter syntax error" unknown.err &&
  grep -qxF "Argument: --colour=red" unknown.err || fail "unknown option: $(cat unknown.err)"

# A message and a database named by Linux paths with blanks: the tagline goes in.
printf 'Hello there.\r\n--- GoldED\r\n' >"my mail/draft one"
in_pipe insert /N --message "$work/my mail/draft one" --database "$db"
[[ $code -eq 0 ]] || fail "--message: exit code $code, $(cat insert.err)"
grep -qF "This one has two lines." "my mail/draft one" || fail "--message: no tagline inserted"
grep -qF 'Insert to : C:'"${work//\//\\}"'\my mail\draft one' insert.err ||
  fail "--message: the screen row does not show the path in the program's spelling"

# --print in a terminal: the pane shows the tagline and nothing else.
start_session "cd '$work' && '$quipster' --print --database '$db'; echo \"exit \$?\"; sleep 30"
wait_for "exit 0"
shown="$(screen_text | sed '/^$/d')"
[[ "$shown" == $'Signatures are short.\nThis one has two lines.\nexit 0' ]] ||
  fail "--print in a terminal showed: $shown"
"${tmux[@]}" kill-session -t "$tmux_session"

# A 60 x 20 pane: /N runs as without a terminal, its last screen on standard error; the menu
# is refused with the size it needs.
printf 'Small pane.\r\n--- GoldED\r\n' >"my mail/small"
new_session -d -s "$tmux_session" -x 60 -y 20 \
  "cd '$work' && '$quipster' /N --message 'my mail/small' --database '$db' 2>small.err; echo \$? >small.code; sleep 30"
exit_code_is 0 small.code "/N in a small pane"
grep -qF "This one has two lines." "my mail/small" || fail "/N in a small pane: no tagline"
grep -qF "Using file:" small.err || fail "/N in a small pane: no last screen on standard error"
"${tmux[@]}" kill-session -t "$tmux_session"
for run in "/D" "/N /R"; do
  rm -f small.code
  new_session -d -s "$tmux_session" -x 60 -y 20 \
    "cd '$work' && '$quipster' $run --database '$db' 2>small.err; echo \$? >small.code; sleep 30"
  exit_code_is 1 small.code "$run in a small pane"
  grep -qF "terminal too small (60 x 20)" small.err || fail "$run in a small pane: $(cat small.err)"
  "${tmux[@]}" kill-session -t "$tmux_session"
done

finish "Linux options, --print and small terminals"
