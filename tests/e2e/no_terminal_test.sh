#!/usr/bin/env bash
# End to end: without a terminal (input from /dev/null, output into a pipe) the program does
# not block and does not crash, and its last screen lands on standard error.
# Usage: no_terminal_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# run <name> <arguments...>: runs the program, leaves its exit code in $code.
run() {
  local name="$1"; shift
  timeout 30 "$quipster" "$@" </dev/null 2>"$name.err" | cat >"$name.out"
  code=${PIPESTATUS[0]}
  if [[ $code -eq 124 ]]; then fail "$name: blocked"; fi
  if [[ $code -ge 128 ]]; then fail "$name: ended by signal $((code - 128))"; fi
}

# The run without options scans the message first, so there must be one.
printf 'Hello\r\n---\r\n' >GOLDED.MSG
run plain
grep -q $'\e' plain.err plain.out && fail "plain: terminal control sequences written"

# The menu leaves a cleared screen behind; without it the run lines are the last screen.
run nomenu /O /N
grep -qF "Quipster Version 1.04" nomenu.err || fail "nomenu: no banner on standard error"
grep -qF "Using file:" nomenu.err || fail "nomenu: no 'Using file:' line on standard error"
[[ -z "$(tail -n 1 nomenu.err)" ]] && fail "nomenu: trailing blank rows written"
grep -q $'\e' nomenu.err nomenu.out && fail "nomenu: terminal control sequences written"

run help /H
[[ $code -eq 0 ]] || fail "help: exit code $code"
grep -qF "casually curious." help.err || fail "help: the help's last screen is not on standard error"

run bad /Fbad.name
[[ $code -eq 9 ]] || fail "bad parameter: exit code $code"
grep -qF "Command line parameter syntax error" bad.err || fail "bad parameter: no message"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in *.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "runs without a terminal"
