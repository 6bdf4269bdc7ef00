#!/usr/bin/env bash
# End to end: text files with LF, CR LF, CR and mixed line ends, as editors on Linux and DOS
# write them. The source text compiles line by line, and the message gets its tagline with the
# message's own line ends: an LF message gains no CR.
# Usage: line_ends_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"

# case <name> <source text> <message> <expected message>: one /N run in a directory of its own.
case_() {
  local name="$1" dir="$scratch/$1"
  mkdir -p "$dir"
  printf "$2" >"$dir/Test1.txt"
  printf "$3" >"$dir/GOLDED.MSG"
  (cd "$dir" && timeout 30 "$quipster" /N </dev/null >/dev/null 2>"$dir/err")
  local code=$?
  [[ $code -eq 0 ]] || { fail "$name: exit code $code: $(tail -n 2 "$dir/err")"; return; }
  local want got
  want="$(printf "$4" | od -An -c)"
  got="$(od -An -c <"$dir/GOLDED.MSG")"
  [[ "$got" == "$want" ]] || fail "$name: message is$got, not$want"
}

# One tagline of two lines in each source text, so the message's expected bytes are known.
case_ lf-both 'Tea first.\nThen tea.\n' 'Hi Ann,\n\nSee you.\n--- Mutt\n' \
  'Hi Ann,\n\nSee you.\n|_| Tea first.\n| | Then tea.\n|X| Quipster 1.04\n--- Mutt\n'
case_ crlf-both 'Tea first.\r\nThen tea.\r\n' 'Hi Ann,\r\n---\r\n' \
  'Hi Ann,\r\n|_| Tea first.\r\n| | Then tea.\r\n--- Quipster 1.02\r\n'
case_ cr-both 'Tea first.\rThen tea.\r' 'Hi Ann,\r---\r' \
  'Hi Ann,\r\n|_| Tea first.\r\n| | Then tea.\r\n--- Quipster 1.02\r\n'
case_ lf-source-crlf-message 'Tea first.\nThen tea.\n\n' 'Hi\r\n' \
  'Hi\r\n|_| Tea first.\r\n| | Then tea.\r\n'
case_ crlf-source-lf-message 'Tea first.\r\nThen tea.\r\n' 'Hi\n-- \nAnn\n' \
  'Hi\n-- \nAnn\n|_| Tea first.\n| | Then tea.\n'
case_ mixed 'Tea first.\r\nThen tea.\n\r' 'Hi\nthere\r\nAnn\r' \
  'Hi\nthere\nAnn\n|_| Tea first.\n| | Then tea.\n'
case_ no-line-end-at-the-end 'Tea first.\nThen tea.' 'Hi\nAnn' \
  'Hi\nAnn\n|_| Tea first.\n| | Then tea.\n'

# Fifty taglines written in an LF editor compile to fifty (it once was "Line too long").
dir="$scratch/fifty"
mkdir -p "$dir"
for i in $(seq 1 50); do printf 'Quip number %d\n\n' "$i"; done >"$dir/Test1.txt"
(cd "$dir" && timeout 30 "$quipster" /M /D </dev/null >/dev/null 2>"$dir/err") ||
  fail "fifty: the compile failed: $(tail -n 2 "$dir/err")"
[[ $(stat -c %s "$dir/Test1.idx" 2>/dev/null) -eq $((50 * 18)) ]] || fail "fifty: not 50 index records"

if ((failures)); then echo "$failures failure(s)"; exit 1; fi
echo "line ends: all passed"
