#!/usr/bin/env bash
# End to end: without a terminal (input from /dev/null, output into a pipe) the program does
# not block and does not crash, and its last screen lands on standard error.
# Usage: no_terminal_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"
cd "$scratch" || exit 1

# run <name> <arguments...>: runs the program, leaves its exit code in $code.
run() {
  local name="$1"; shift
  timeout 30 "$quipster" "$@" </dev/null 2>"$scratch/$name.err" | cat >"$scratch/$name.out"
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

grep -qF "/H - Help [ this text ]" help.err || fail "help: the first page is not on standard error"

# A tagline holding control bytes and a code 0 shows as the terminal would show it: the rows
# carry no control byte but their line ends, and the code 0 is a blank.
printf 'ab\0cd tail\r\nescape \033[31m bell \a feed \f end\r\n' >Ctrl.txt
LC_ALL=C run controls /O /N /FCtrl
[[ $code -eq 0 ]] || fail "controls: exit code $code"
LC_ALL=C tr -d '\n' <controls.err | LC_ALL=C grep -q '[[:cntrl:]]' &&
  fail "controls: a control byte reached standard error"
grep -qF "|_| ab cd tail" controls.err || fail "controls: the row stops at the code 0"
grep -qF "| | escape <[31m bell * feed * end" controls.err ||
  fail "controls: not the ASCII stand-ins"
LC_ALL=C.UTF-8 run controls8 /O /N /FCtrl
grep -qF "| | escape ←[31m bell • feed ♀ end" controls8.err || fail "controls: not the glyphs"

# Standard error on a full disk: the write failure's exit code, not 0.
timeout 30 "$quipster" /O /N /FCtrl </dev/null 2>/dev/full | cat >/dev/null
code=${PIPESTATUS[0]}
[[ $code -eq 101 ]] || fail "full standard error: exit code $code"

# Standard error into a pipe whose reader has gone: a failed write too, not the end by a signal.
python3 -c 'import os, subprocess, sys
r, w = os.pipe()
os.close(r)
sys.exit(subprocess.call(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=w) % 256)' "$quipster" /O /N /FCtrl
code=$?
[[ $code -eq 101 ]] || fail "standard error into a closed pipe: exit code $code"

# The report from a script: its screen goes out as it is shown, so a report taken into a file is
# the report, though the run clears it from the screen before it ends.
printf 'Reported in a file.\r\n\r\nAnd another.\r\n' >Report.txt
# /M compiles it first: the report comes before the compile of a pick.
timeout 30 "$quipster" /M /R /D /FReport </dev/null >report.out 2>&1
code=$?
[[ $code -eq 0 ]] || fail "report: exit code $code"
[[ -s report.out ]] || fail "report: nothing written"
for line in "Using file: Report.*" "Statistical Breakdown" \
  "Total number of records:            2" "Evaluation complete"; do
  [[ $(grep -cxF -- "$line" report.out) -eq 1 ]] || fail "report: not once: $line"
done

run bad /Fbad.name
[[ $code -eq 9 ]] || fail "bad parameter: exit code $code"
grep -qF "Command line parameter syntax error" bad.err || fail "bad parameter: no message"

# A current directory whose path holds a backslash cannot be named in the program's paths: the
# run is refused before any file is touched, and "a/b", where such a path would lead, is left
# alone too.
mkdir -p 'a\b' a/b
for dir in 'a\b' a/b; do
  printf 'Hello\r\n---\r\n' >"$dir/GOLDED.MSG"
  printf 'A tagline.\r\n' >"$dir/Test1.txt"
done
cd 'a\b' && run backslash /N
cd "$scratch" || exit 1
[[ $code -eq 1 ]] || fail "backslash directory: exit code $code"
[[ $(wc -l <backslash.err) -eq 1 ]] && grep -qF "backslash" backslash.err ||
  fail "backslash directory: not one line naming the backslash"
for dir in 'a\b' a/b; do
  [[ "$(cat "$dir/GOLDED.MSG")" == $'Hello\r\n---\r' ]] || fail "backslash directory: $dir/GOLDED.MSG changed"
  [[ -e "$dir/Test1.idx" || -e "$dir/Quipster.Tmp" ]] && fail "backslash directory: files made in $dir"
done

# A current directory that no longer exists cannot be read: refused, rather than run elsewhere.
mkdir gone
cd gone && rmdir ../gone && run gone /O /N
cd "$scratch" || exit 1
[[ $code -eq 1 ]] || fail "removed directory: exit code $code"
grep -qF "current directory" gone.err || fail "removed directory: no message"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in *.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "runs without a terminal"
