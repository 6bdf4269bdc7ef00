#!/usr/bin/env bash
# End to end: --match against `fortune -i -m` on Debian's fortunes. Each data file is imported
# into a new database of its own, and for each text the taglines --match shows are the entries
# fortune finds in the package's file, as the import converts them (tabs expanded, trailing blanks
# dropped), in the same order; a text nothing holds ends with 1 and shows nothing.
# Usage: match_fortune_test.sh <path-to-quipster> [build-dir]
set -euo pipefail
quipster="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-match.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}
corpus=/usr/share/games/fortunes
fortune=/usr/games/fortune
if [[ ! -x "$fortune" || ! -f "$corpus/fortunes" ]]; then
  if [[ "${CI:-}" == true ]]; then fail "fortune-mod and fortunes are not installed"; fi
  echo "SKIP: fortune-mod and fortunes are not installed (apt-get install fortune-mod fortunes)"
  exit 0
fi
cd "$work"
for name in fortunes computers; do
  "$quipster" --import="$corpus/$name" --database="$name" >/dev/null
  for text in love Computer "the end" money 'UNIX' zebra; do
    # fortune: the entries on standard output, each followed by "%"; its file names go to
    # standard error. Converted as the import converts.
    "$fortune" -i -m "$text" "$corpus/$name" 2>/dev/null | expand -t 8 | sed 's/ *$//' >expected || true
    code=0
    "$quipster" --match="$text" --database="$name" >found || code=$?
    if [[ -s expected ]]; then
      [[ $code == 0 ]] || fail "$name, \"$text\": exit code $code"
    else
      [[ $code == 1 ]] || fail "$name, \"$text\": exit code $code where nothing matches"
    fi
    cmp -s expected found || fail "$name, \"$text\": $(diff expected found | head -20)"
  done
done
[[ "$(grep -c '^%$' found)" == 0 ]] || fail "zebra was found"
echo "PASS: --match finds what fortune -m finds in Debian's fortunes"
