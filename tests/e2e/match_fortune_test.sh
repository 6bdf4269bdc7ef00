#!/usr/bin/env bash
# End to end: --match against `fortune -i -m` on Debian's fortunes.
# 1. Each data file of the package is imported into a new database of its own, and for each text
#    the entries --match shows are the entries fortune finds in the package's file, in the same
#    order. They are compared without their blanks, tabs and line ends, which the import's
#    conversion (tabs expanded, trailing blanks dropped, long lines wrapped at a blank) changes
#    and a word never holds; an entry fortune finds twice in a file the import takes once.
#    (fortune is given the file with a last line "%" where it has none: see below.)
# 2. All the files imported into one database, exported and indexed by strfile: for texts with
#    blanks, punctuation and "%" too, fortune finds in the export exactly the bytes --match shows.
# Exit code 0 when something is found, 1 when nothing is (nothing shown); nothing is changed.
# Usage: match_fortune_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/fail.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-match.XXXXXX")"
trap 'rm -rf "$work"' EXIT
corpus=/usr/share/games/fortunes
fortune=/usr/games/fortune
if [[ ! -x /usr/bin/strfile || ! -x "$fortune" || ! -f "$corpus/fortunes" ]]; then
  if [[ "${CI:-}" == true ]]; then fail "fortune-mod and fortunes are not installed"; exit 1; fi
  echo "SKIP: fortune-mod and fortunes are not installed (apt-get install fortune-mod fortunes)"
  exit 77
fi
cd "$work" || exit 1
# fortune shows a file's bytes as they are in a UTF-8 locale (in another it converts them). The
# texts below have no letter that a UTF-8 locale's case folding gives more partners than ASCII's.
export LC_ALL=C.UTF-8
files=()
while IFS= read -r f; do files+=("$f"); done < <(find "$corpus" -maxdepth 1 -type f ! -name '*.*' | sort)
((${#files[@]} > 10)) || fail "only ${#files[@]} data files in $corpus"

# Fortune-format text on standard input: one line for each entry, without blanks, tabs, CRs and
# line ends; with `once`, an entry only the first time.
entries() {
  LC_ALL=C awk -v once="${1:-}" '
    $0 == "%" { if (once == "" || !seen[e]++) print e; e = ""; next }
    { gsub(/[ \t\r]/, ""); e = e $0 }'
}

# match <database> <text>: --match's output in found, its exit code in $code.
match() {
  code=0
  "$quipster" --match="$2" --database="$1" </dev/null >found 2>match.err || code=$?
  [[ -s match.err ]] && fail "standard error: $(cat match.err)"
}

# 1. Each file of the package on its own.
words=(love UNIX Computer money ThE)
found_any=0
for f in "${files[@]}"; do
  name="$(basename "$f")"
  "$quipster" --import="$f" --database="$name" </dev/null >/dev/null || fail "--import=$f failed"
  # fortune -m passes over the last entry of a file that does not end with a line "%" (strfile
  # counts it and fortune picks it, and so does the import): it reads a copy that ends with one.
  cp "$f" package
  [[ "$(tail -n 1 package)" == "%" ]] || echo % >>package
  strfile -s package || fail "strfile $f failed"
  for text in "${words[@]}"; do
    fail_context="$name, \"$text\""
    # (fortune -m writes the file's name on standard error and ends with 1 however many it found.)
    "$fortune" -i -m "$text" "$work/package" 2>/dev/null | entries once >expected
    match "$name" "$text"
    entries <found >got
    if [[ -s expected ]]; then
      [[ $code == 0 ]] || fail "exit code $code"
      found_any=$((found_any + $(wc -l <got)))
    else
      [[ $code == 1 && ! -s found ]] || fail "exit code $code where nothing holds it"
    fi
    cmp -s expected got || fail "$(diff expected got | head -6)"
  done
done
fail_context=""
((found_any > 1000)) || fail "only $found_any entries found in all"

# 2. One database of every file, against fortune on its export.
for f in "${files[@]}"; do
  "$quipster" --import="$f" --database=all </dev/null >/dev/null || fail "--import=$f into all"
done
"$quipster" --export=all.fortune --database=all </dev/null || fail "--export failed"
strfile -s all.fortune || fail "strfile failed"
before="$(stat -c '%n %s %Y' all.txt all.dta all.idx && md5sum all.txt all.dta all.idx)"
# (Texts without the characters a regular expression gives a meaning to, as fortune reads them.)
texts=("the end" "Don't" "-- " "%" "unix, " "bug" "qwxzjv")
for text in "${texts[@]}"; do
  fail_context="all, \"$text\""
  "$fortune" -i -m "$text" all.fortune >expected 2>/dev/null
  match all "$text"
  if [[ -s expected ]]; then
    [[ $code == 0 ]] || fail "exit code $code"
  else
    [[ $code == 1 ]] || fail "exit code $code where nothing holds it"
  fi
  cmp -s expected found || fail "$(diff expected found | head -6)"
done
fail_context=""
[[ "$(grep -c '^%$' < <("$fortune" -i -m "the end" all.fortune 2>/dev/null))" -gt 10 ]] ||
  fail "\"the end\" is found too seldom to tell"
[[ "$(stat -c '%n %s %Y' all.txt all.dta all.idx && md5sum all.txt all.dta all.idx)" == "$before" ]] ||
  fail "a match run changed the database"
finish "--match finds what fortune -m finds in Debian's fortunes"
