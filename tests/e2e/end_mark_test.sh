#!/usr/bin/env bash
# End to end: a code 26 (Ctrl-Z, the end mark of DOS editors) in files users have. Two fortune
# files put together with cat, the first ending in a DOS end mark, are imported whole, the mark
# counted in the report line. A source text with a stray mark compiles up to it, and the run says
# once which line it stands on: on standard error for --print (no screen), on the last screen
# (also standard error) for a run without a terminal; the text is left as it was.
# Usage: end_mark_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"
cd "$scratch" || exit 1

# Two files put together: a DOS one (CR LF, the mark as its last byte) and a Linux one.
printf 'Tea first.\r\n%%\r\nThen more tea.\r\n%%\r\n\032' >a.fortune
printf 'Coffee is a tea\nthat went wrong.\n%%\nBiscuits.\n%%\n' >b.fortune
cat a.fortune b.fortune >all
report="$(timeout 30 "$quipster" --import=all --database=joined </dev/null 2>err)" ||
  fail "--import: exit code $?: $(cat err)"
[[ "$report" == "Imported 4 taglines (fortune format); "*"; 1 end mark (code 26) left out" ]] ||
  fail "--import reported: $report"
exported="$(timeout 30 "$quipster" --export=- --database=joined </dev/null 2>err)" ||
  fail "--export: exit code $?: $(cat err)"
want="$(printf 'Tea first.\n%%\nThen more tea.\n%%\nCoffee is a tea\nthat went wrong.\n%%\nBiscuits.\n%%')"
[[ "$exported" == "$want" ]] || fail "the database holds: $exported"

# A stray mark inside the third line of a source text.
source_text='one\r\n\r\ntwo has a \032 stray byte\r\n\r\nthree\r\n\r\nfour\r\n'
printf "$source_text" >Test1.txt
said='text after the end mark (code 26) at line 3 was ignored'
for run in 1 2; do
  tagline="$(timeout 30 "$quipster" --print </dev/null 2>err)" || fail "--print: exit code $?"
  [[ "$tagline" == "one" || "$tagline" == "two has a " ]] || fail "--print gave: $tagline"
  if ((run == 1)); then
    [[ "$(cat err)" == "quipster: $scratch/Test1.txt: $said" ]] || fail "--print said: $(cat err)"
  else
    # Compiled already: nothing to say.
    [[ ! -s err ]] || fail "a --print without a compile said: $(cat err)"
  fi
done
printf 'Hi Ann,\r\n' >GOLDED.MSG
timeout 30 "$quipster" /M /N </dev/null >/dev/null 2>err || fail "/M /N: exit code $?: $(cat err)"
[[ $(grep -c "Text after the end mark (code 26) at line 3 was ignored." err) -eq 1 ]] ||
  fail "the last screen: $(cat err)"
[[ "$(od -An -c Test1.txt)" == "$(printf "$source_text" | od -An -c)" ]] ||
  fail "the source text changed"

finish "end marks"
