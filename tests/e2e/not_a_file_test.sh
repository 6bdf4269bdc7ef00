#!/usr/bin/env bash
# End to end: a path that names no file that may be read (a FIFO, a device, a directory) given to
# --import, --message or --sign, and an import whose database cannot be made (a missing
# directory, one the user may not write), each end with an error that says what is at the path
# or why the file could not be made, and change nothing. A DOS-style run keeps the message
# alone. Permissions do not stop root, so under root the runs are made as "nobody".
# Usage: not_a_file_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
source "$(dirname "$0")/lib/fail.sh"

source "$(dirname "$0")/lib/unprivileged.sh"

s="$scratch/work"
mkdir "$s" "$s/dir" "$s/readonly"
mkfifo "$s/fifo"
printf 'One.\n%%\nTwo.\n%%\n' >"$s/in.fortune"
printf 'Kept as it was.\r\n\r\n' >"$s/Test1.txt"
printf 'Hello\n\n--- mutt\n' >"$s/draft"
give "$s"
chmod 555 "$s/readonly"
# Compiled first, so that no run below has cause to compile.
(cd "$s" && "${as_user[@]}" "$quipster" /M /D </dev/null >/dev/null 2>&1) || fail "no compile"
listing() { (cd "$s" && find . -printf '%p %y %m %s\n' | sort && md5sum Test1.* draft); }
before=$(listing)

# name|exit code|a row of standard error|the arguments, split at blanks. The FIFO has no writer:
# a run that waited for one would meet the timeout.
cases=(
  "import-fifo|5|quipster: I/O error 5: open failed on $s/fifo: a FIFO, not a regular file|--import=fifo"
  "import-stdin|5|quipster: I/O error 5: open failed on /dev/stdin: a character device, not a regular file|--import=/dev/stdin"
  "import-zero|5|quipster: I/O error 5: open failed on /dev/zero: a character device, not a regular file|--import=/dev/zero"
  "import-directory|5|quipster: I/O error 5: open failed on $s/dir: a directory, not a regular file|--import=dir"
  "import-missing-directory|9|quipster: Error creating Data File: $s/missing/New.dta (its new version cannot be made beside it: No such file or directory)|--import=in.fortune --database=missing/New"
  "import-readonly-directory|9|quipster: Error creating Data File: $s/readonly/New.dta (its new version cannot be made beside it: Permission denied)|--import=in.fortune --database=readonly/New"
  "message-fifo|9|$s/fifo: a FIFO, not a regular file|/N --message=fifo"
  "message-full|9|/dev/full: a character device, not a regular file|/N --message=/dev/full"
  "message-directory|9|$s/dir: a directory, not a regular file|/N --message=dir"
  "message-missing|9|$s/nothing: no such file|/N --message=nothing"
  "sign-fifo|5|quipster: I/O error 5: open failed on $s/fifo: a FIFO, not a regular file|--sign=fifo"
  "sign-directory|5|quipster: I/O error 5: open failed on $s/dir: a directory, not a regular file|--sign=dir"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name want line args <<<"$entry"
  fail_context="$name"
  read -ra argv <<<"$args"
  (cd "$s" && timeout 30 "${as_user[@]}" "$quipster" "${argv[@]}" </dev/null >"$scratch/$name.out" 2>"$scratch/$name.err")
  code=$?
  [[ $code -eq $want ]] || fail "exit code $code, not $want"
  grep -qxF -- "$line" "$scratch/$name.err" || fail "no line: $line"
  if [[ "$name" == message-* ]]; then
    grep -qxF "Message file not found" "$scratch/$name.err" || fail "not the message's own text"
  fi
  [[ "$(listing)" == "$before" ]] || fail "files changed: $(diff <(echo "$before") <(listing))"
done

# A DOS-style run names the message as it always did, the cause left out.
fail_context=dos
for target in DIR FIFO; do
  (cd "$s" && timeout 30 "${as_user[@]}" "$quipster" /N "/I$target" </dev/null >/dev/null 2>"$scratch/dos.err")
  code=$?
  [[ $code -eq 9 ]] || fail "$target: exit code $code"
  [[ "$(grep -v '^ *$' "$scratch/dos.err" | tail -1)" == "Message file not found" ]] ||
    fail "$target: the last line is not the message alone: $(tail -2 "$scratch/dos.err")"
  grep -qF "not a regular file" "$scratch/dos.err" && fail "$target: a cause shown"
done
[[ "$(listing)" == "$before" ]] || fail "files changed: $(diff <(echo "$before") <(listing))"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in "$scratch"/*.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "paths that name no file and databases that cannot be made are named with their cause"
