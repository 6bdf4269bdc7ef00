#!/usr/bin/env bash
# End to end: a message the user may not write is refused and left as it was, although a rename
# could replace it; a writable message in a directory that takes no new file is refused with the
# cause. Permissions do not stop root, so under root the runs are made as "nobody".
# Usage: permissions_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
source "$(dirname "$0")/lib/fail.sh"

if [[ $(id -u) -eq 0 ]]; then
  as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
  give() { chown -R nobody:nogroup "$@"; }
else
  as_user=()
  give() { :; }
fi

# run <name> <directory> <arguments...>: runs the program there as the user, without a
# terminal; leaves the exit code in $code and standard error in <name>.err.
run() {
  local name="$1" dir="$2"; shift 2
  (cd "$dir" && timeout 30 "${as_user[@]}" "$quipster" "$@" </dev/null 2>"$scratch/$name.err" >/dev/null)
  code=$?
}
# shows <name> [-x] <text>: standard error holds the text (with -x as a whole row; without, rows
# joined, since a long line wraps at the screen's edge).
shows() {
  local name="$1"; shift
  if [[ "$1" == -x ]]; then grep -qxF -- "$2" "$scratch/$name.err"; return; fi
  tr -d '\n' <"$scratch/$name.err" | grep -qF -- "$1"
}
message=$'Hello\r\n\r\n--- GoldED\r\n'

# A read-only message in a directory the user may write.
mkdir "$scratch/own"
printf '%s' "$message" >"$scratch/own/GOLDED.MSG"
printf 'Read-only means read-only.\r\n' >"$scratch/own/Test1.txt"
give "$scratch/own"
chmod 444 "$scratch/own/GOLDED.MSG"
run readonly "$scratch/own" /N
[[ $code -eq 9 ]] || fail "read-only message: exit code $code"
shows readonly -x "Error creating Outbound Message." ||
  fail "read-only message: not the message for a message that cannot be rewritten"
shows readonly "GOLDED.MSG: Permission denied" ||
  fail "read-only message: no cause"
[[ "$(cat "$scratch/own/GOLDED.MSG")" == "$(printf '%s' "$message")" ]] ||
  fail "read-only message: changed"
[[ "$(stat -c %a "$scratch/own/GOLDED.MSG")" == 444 ]] || fail "read-only message: mode changed"
# Refused before the tagline is counted: a second refused run leaves the index as it was.
index=$(md5sum <"$scratch/own/Test1.idx")
run readonly2 "$scratch/own" /N
[[ "$(md5sum <"$scratch/own/Test1.idx")" == "$index" ]] || fail "read-only message: a use counted"

# A writable message in a directory where its new version cannot be made.
mkdir "$scratch/work" "$scratch/locked"
printf '%s' "$message" >"$scratch/locked/GOLDED.MSG"
printf 'Locked doors, open windows.\r\n' >"$scratch/work/Test1.txt"
give "$scratch/work" "$scratch/locked/GOLDED.MSG"
chmod 666 "$scratch/locked/GOLDED.MSG"
chmod 555 "$scratch/locked"
run locked "$scratch/work" /N "/IC:${scratch//\//\\}\\locked\\GOLDED.MSG"
[[ $code -eq 9 ]] || fail "locked directory: exit code $code"
shows locked -x "Error creating Outbound Message." ||
  fail "locked directory: not the message for a message that cannot be rewritten"
shows locked "cannot be made beside it: Permission denied" ||
  fail "locked directory: no cause"
shows locked "Message file not found" &&
  fail "locked directory: reported as not found"
[[ "$(cat "$scratch/locked/GOLDED.MSG")" == "$(printf '%s' "$message")" ]] ||
  fail "locked directory: message changed"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in "$scratch"/*.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "messages the user may not rewrite are refused"
