#!/usr/bin/env bash
# End to end: --import=- reads the file from standard input, through a pipe or a redirection,
# its format found as for a file or named with --format, and makes the same database as the
# import of the file by its name. A new database's source text takes the line ends of the file
# imported. Errors (nothing on standard input, a standard input that cannot be read, a directory
# given by name or as standard input) are one line on standard error and change nothing.
# Usage: import_stdin_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/fail.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-stdin.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir tags

printf 'A fortune of\n\ttwo lines.\n%%\nAnother one.   \n%%\nA fortune of\n\ttwo lines.\n%%\n' >in.fortune
printf 'First tagline\r\nSecond tagline\r\n' >in.lines
printf 'A paragraph\nof two lines.\n\nAnd one more.\n' >in.source
cp in.fortune ./-

# The database a run made, its three files' bytes.
database() { cat "$1.txt" "$1.dta" "$1.idx" | md5sum; }

# name|how standard input is given|the format option or -|the file the same import names
cases=(
  "fortune-pipe|pipe|-|in.fortune"
  "fortune-redirect|redirect|-|in.fortune"
  "lines-found|pipe|-|in.lines"
  "source-found|pipe|-|in.source"
  "lines-named|pipe|--format=lines|in.fortune"
  "source-named|redirect|--format=quipster|in.source"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name how format file <<<"$entry"
  fail_context="$name"
  options=()
  [[ "$format" != - ]] && options+=("$format")
  by_name="$("$quipster" --import="$file" "${options[@]}" --database="tags/$name.file" </dev/null 2>err)" ||
    fail "--import=$file: $(cat err)"
  if [[ "$how" == pipe ]]; then
    by_input="$(cat "$file" | "$quipster" --import=- "${options[@]}" --database="tags/$name" 2>err)"
  else
    by_input="$("$quipster" --import=- "${options[@]}" --database="tags/$name" <"$file" 2>err)"
  fi
  code=$?
  [[ $code -eq 0 && ! -s err ]] || fail "exit code $code: $(cat err)"
  [[ "$by_input" == "$by_name" ]] || fail "report: $by_input, by name: $by_name"
  [[ "$by_input" == "Imported "* ]] || fail "report: $by_input"
  [[ "$(database "tags/$name")" == "$(database "tags/$name.file")" ]] ||
    fail "the database differs from the one the file by name made"
done
fail_context=""
"$quipster" --import=./- --database=dash </dev/null >/dev/null || fail "a file named - by ./-"
[[ "$(database dash)" == "$(database tags/fortune-pipe)" ]] || fail "./- is not the file -"

# A new database's source text takes the file's line ends; an old one keeps its own.
printf 'Unix first.\n%%\nThen more.\n%%\n' >lf.fortune
printf 'Dos first.\r\n%%\r\nThen more.\r\n%%\r\n' >crlf.fortune
cat lf.fortune | "$quipster" --import=- --database=lf >/dev/null || fail "import of lf"
"$quipster" --import=crlf.fortune --database=crlf </dev/null >/dev/null || fail "import of crlf"
[[ "$(cat lf.txt)" == $'Unix first.\n\nThen more.' ]] && ! grep -q $'\r' lf.txt ||
  fail "an LF file's new database: $(od -c lf.txt | head -3)"
[[ "$(tr -d '\r' <crlf.txt)" == $'Dos first.\n\nThen more.' && "$(grep -c $'\r$' crlf.txt)" == 4 ]] ||
  fail "a CR LF file's new database: $(od -c crlf.txt | head -3)"
"$quipster" --import=crlf.fortune --database=lf </dev/null >/dev/null || fail "crlf into lf"
! grep -q $'\r' lf.txt || fail "the LF text took CR LF line ends"
for db in lf crlf; do
  [[ -n "$("$quipster" --print --database=$db </dev/null)" ]] || fail "--print on $db"
done

# Errors: one line on standard error, nothing made or changed.
: >out
before="$(ls -R | md5sum; cat tags/* | md5sum)"
# name|exit code|standard error (DIR: the work directory)|how standard input is given|options
errors=(
  "nothing on standard input|9|quipster: No taglines to import|empty|--import=-"
  "only empty lines|9|quipster: No taglines to import|blank|--import=-"
  "standard input closed|100|quipster: I/O error 100: read failed on standard input: Bad file descriptor|closed|--import=-"
  "a directory as standard input|100|quipster: I/O error 100: read failed on standard input: Is a directory|directory|--import=-"
  "a directory by name|5|quipster: I/O error 5: open failed on DIR/tags: a directory, not a regular file|empty|--import=tags"
  "with --export|9|quipster: Command line parameter syntax error (Argument: --export=-)|empty|--import=- --export=-"
)
for entry in "${errors[@]}"; do
  IFS='|' read -r name want_code want_error how args <<<"$entry"
  fail_context="$name"
  read -r -a args <<<"$args"
  case "$how" in
    empty) "$quipster" "${args[@]}" --database=tags/err </dev/null >out 2>err ;;
    blank) printf '\n\n\n' | "$quipster" "${args[@]}" --database=tags/err >out 2>err ;;
    closed) "$quipster" "${args[@]}" --database=tags/err <&- >out 2>err ;;
    directory) "$quipster" "${args[@]}" --database=tags/err <tags >out 2>err ;;
  esac
  code=$?
  [[ $code -eq $want_code ]] || fail "exit code $code"
  [[ "$(cat err)" == "${want_error//DIR/$work}" ]] || fail "standard error: $(cat err)"
  [[ ! -s out ]] || fail "standard output: $(cat out)"
done
fail_context=""
[[ "$(ls -R | md5sum; cat tags/* | md5sum)" == "$before" ]] || fail "an error changed the files"
[[ ! -e tags/err.txt ]] || fail "an error made a database"

finish "--import=- from standard input"
