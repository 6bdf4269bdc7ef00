#!/usr/bin/env bash
# End to end: the real program in a current directory of more than 200 characters, and in ones
# deeper than an absolute path may be, without a terminal. /N tags the message the whole path names and leaves "go" (the start of GOLDED.MSG,
# what a cut path would name) alone; a deep directory whose name holds a backslash is refused
# with exit code 1 and one line on standard error, and nothing in it (nor in "a/b", where its
# paths would lead) is touched.
# Usage: deep_directory_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"

# Four components of 60 characters below the scratch directory.
deep="$scratch"
for _ in 1 2 3 4; do deep="$deep/$(printf 'd%.0s' $(seq 60))"; done
mkdir -p "$deep" || exit 1
[[ ${#deep} -gt 200 ]] || { echo "the deep directory has only ${#deep} characters"; exit 1; }

message=$'Hello Bob,\r\n\r\nthe kettle sings on the stove.\r\n\r\n--- GoldED 2.50\r\n * Origin: Far Below (1:2/3)\r\n'
taglines=("Deep water, deeper thoughts." "A long way down is still a way." "Mind the stairs.")
# The directory's files: the message, "go", and a source text of the taglines above.
populate() {
  printf '%s' "$message" >"$1/GOLDED.MSG"
  printf 'not a message\r\n' >"$1/go"
  local source="" t
  for t in "${taglines[@]}"; do source+="$t"$'\r\n\r\n'; done
  printf '%s' "$source" >"$1/Test1.txt"
}
# Names, contents and last-write times of everything in a directory, for before and after.
snapshot() {
  (cd "$1" && for f in * .[!.]*; do
    [[ -e "$f" ]] && echo "$(md5sum <"$f") $(stat -c %Y -- "$f") $f"
  done)
}

# run <name> <directory>: /N there with no terminal; the exit code in $code.
run() {
  (cd "$2" && timeout 30 "$quipster" /N </dev/null 2>"$scratch/$1.err" >"$scratch/$1.out")
  code=$?
  [[ $code -eq 124 ]] && fail "$1: blocked"
}

populate "$deep"
go_before=$(snapshot "$deep" | grep ' go$')
run deep "$deep"
[[ $code -eq 0 ]] || fail "deep: exit code $code"
[[ "$(snapshot "$deep" | grep ' go$')" == "$go_before" ]] || fail "deep: go changed"
# The message: its text as it was, then one of the taglines and the program's line, then the
# tear line and the origin.
head=$'Hello Bob,\r\n\r\nthe kettle sings on the stove.\r\n\r\n'
tail=$'|X| Quipster 1.04\r\n--- GoldED 2.50\r\n * Origin: Far Below (1:2/3)\r\n'
inserted=""
for t in "${taglines[@]}"; do
  printf '%s' "$head|_| $t"$'\r\n'"$tail" | cmp -s - "$deep/GOLDED.MSG" && inserted="$t"
done
[[ -n "$inserted" ]] || fail "deep: GOLDED.MSG did not gain a tagline above the tear line: $(cat -A "$deep/GOLDED.MSG")"
# The run line names the message by the whole path (its rows joined, as a long line wraps).
dos_path="C:$(tr / '\\' <<<"$deep")\\GOLDED.MSG"
tr -d '\n' <"$scratch/deep.err" | grep_quiet -F -- "Insert to : $dos_path" ||
  fail "deep: the run line does not name the whole path"

# Deeper than the 4,096 bytes an absolute path may have: the kernel takes any depth for a current
# directory, and so does every run (a pick, tagging, an import and an export). Made and entered by
# relative steps, as an absolute path that long is refused.
# in_depth <bytes> <command...>: runs the command in a directory whose path has that many bytes.
in_depth() (
  local bytes=$1 path
  shift
  cd "$scratch" && mkdir -p "long$bytes" && cd "long$bytes" || exit 125
  path="$scratch/long$bytes"
  while [[ ${#path} -lt $bytes ]]; do
    local left=$((bytes - ${#path} - 1)) take name
    take=$((left > 200 && left - 200 >= 2 ? 200 : left))
    name=$(printf 'e%.0s' $(seq "$take"))
    mkdir -p "$name" && cd "$name" || exit 125
    path="$path/$name"
  done
  "$@"
)
# One run of each kind in the current directory; prints what went wrong, nothing when all went well.
runs_in_depth() {
  populate .
  local out code
  out=$(timeout 30 "$quipster" --print --database=Test1 2>print.err)
  code=$?
  [[ $code -eq 0 ]] || echo "--print: exit code $code: $(head -c 300 print.err)"
  printf '%s\n' "${taglines[@]}" | grep -qxF -- "$out" || echo "--print printed '${out:0:80}'"
  timeout 30 "$quipster" /N </dev/null >/dev/null 2>tag.err
  code=$?
  [[ $code -eq 0 ]] || echo "/N: exit code $code: $(tail -c 300 tag.err)"
  grep -q '^|X| Quipster 1.04' GOLDED.MSG || echo "/N: GOLDED.MSG has no tagline"
  printf 'Down here it is quiet.\n%%\n' >new.fortune
  out=$(timeout 30 "$quipster" --import=new.fortune 2>import.err)
  code=$?
  [[ $code -eq 0 && $out == "Imported 1 tagline"* ]] ||
    echo "--import: exit code $code: $out $(head -c 300 import.err)"
  timeout 30 "$quipster" --export=all.fortune 2>export.err
  code=$?
  [[ $code -eq 0 ]] || echo "--export: exit code $code: $(head -c 300 export.err)"
  grep -qxF "Down here it is quiet." all.fortune 2>/dev/null || echo "--export: the imported tagline is missing"
  ls -a | grep -q '~$' && echo "a copy was left behind: $(ls -a | grep '~$')"
}
for bytes in 4078 4854 9000; do
  problems=$(in_depth "$bytes" runs_in_depth)
  [[ -z "$problems" ]] || fail "a current directory of $bytes bytes: $problems"
done

# The same deep directory with a backslash in its last name: refused before any file is touched,
# and "a/b", where a path completed from it would lead, is left alone too.
refused="$deep/a\\b"
mkdir -p "$refused" "$deep/a/b" || exit 1
populate "$refused"
populate "$deep/a/b"
before=$(snapshot "$refused"; snapshot "$deep/a/b")
run backslash "$refused"
[[ $code -eq 1 ]] || fail "backslash: exit code $code"
[[ $(wc -l <"$scratch/backslash.err") -eq 1 ]] && grep -qF "backslash" "$scratch/backslash.err" ||
  fail "backslash: not one line naming the backslash on standard error"
[[ -s "$scratch/backslash.out" ]] && fail "backslash: wrote to standard output"
[[ "$(snapshot "$refused"; snapshot "$deep/a/b")" == "$before" ]] ||
  fail "backslash: files changed or made"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in "$scratch"/*.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "deep directories run and are refused as they should"
