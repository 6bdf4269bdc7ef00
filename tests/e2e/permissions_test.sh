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

source "$(dirname "$0")/lib/unprivileged.sh"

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
  tr -d '\n' <"$scratch/$name.err" | grep_quiet -F -- "$1"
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

# A database whose index the user may not write: the use count of the tagline put out could not
# be raised, so the run is refused before the message changes, naming the index and the cause,
# whether the tagline was to go into the message or onto the screen only.
mkdir "$scratch/roindex"
printf '%s' "$message" >"$scratch/roindex/GOLDED.MSG"
printf 'Counted, or not put out at all.\r\n' >"$scratch/roindex/Test1.txt"
give "$scratch/roindex"
run compile "$scratch/roindex" /M /D
[[ $code -eq 0 && -f "$scratch/roindex/Test1.idx" ]] || fail "read-only index: no compile ($code)"
chmod 444 "$scratch/roindex/Test1.idx"
index=$(md5sum <"$scratch/roindex/Test1.idx")
for options in "/N" "/O /N"; do
  # shellcheck disable=SC2086
  run roindex "$scratch/roindex" $options
  [[ $code -eq 9 ]] || fail "read-only index, $options: exit code $code"
  shows roindex -x "Error updating Index File." ||
    fail "read-only index, $options: not the message for an index that cannot be updated"
  shows roindex "Test1.idx: Permission denied" || fail "read-only index, $options: no cause"
  shows roindex "|_| Counted" && fail "read-only index, $options: the tagline was put out"
  [[ "$(cat "$scratch/roindex/GOLDED.MSG")" == "$(printf '%s' "$message")" ]] ||
    fail "read-only index, $options: message changed"
  [[ "$(md5sum <"$scratch/roindex/Test1.idx")" == "$index" ]] ||
    fail "read-only index, $options: index changed"
  [[ "$(stat -c %a "$scratch/roindex/Test1.idx")" == 444 ]] ||
    fail "read-only index, $options: mode changed"
done
# A Linux option's one-line error names the index by its Linux path, not the program's spelling.
run roprint "$scratch/roindex" --print
[[ $code -eq 9 ]] || fail "read-only index, --print: exit code $code"
shows roprint -x "quipster: Error updating Index File. ($scratch/roindex/Test1.idx: Permission denied)" ||
  fail "read-only index, --print: $(cat "$scratch/roprint.err")"

# A read-only message in a deep directory: the refusal's cause is cut to its row on the screen,
# and the whole of it, the message's full path, follows on standard error.
deep="$scratch/$(printf 'd%.0s' {1..90})"
mkdir "$deep"
printf '%s' "$message" >"$deep/GOLDED.MSG"
printf 'Deep down.\r\n' >"$deep/Test1.txt"
give "$deep"
chmod 444 "$deep/GOLDED.MSG"
run deep "$deep" /N
[[ $code -eq 9 ]] || fail "deep read-only message: exit code $code"
dos_deep="C:${deep//\//\\}"
shows deep -x "$dos_deep\\GOLDED.MSG: Permission denied" ||
  fail "deep read-only message: the whole path is not on a line of its own"
start="${dos_deep:0:20}" awk 'length($0) == 80 && index($0, ENVIRON["start"]) == 1 && /[.][.][.]$/' \
  "$scratch/deep.err" | grep_quiet . ||
  fail "deep read-only message: no row cut to fit"

# The same on a terminal (a tmux pane): the screen keeps the cut row, and the whole line stands
# on standard error once the terminal is given back.
socket="quipster-permissions-$$"
trap 'tmux -L "$socket" kill-server 2>/dev/null; chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
tmux -u -L "$socket" -f /dev/null new-session -d -s perm -x 80 -y 25 \
  "cd '$deep' && ${as_user[*]} '$quipster' /N 2>'$scratch/tty.err'; echo \$? >'$scratch/tty.code'; sleep 60"
for _ in $(seq 300); do [[ -s "$scratch/tty.code" ]] && break; sleep 0.1; done
[[ "$(cat "$scratch/tty.code" 2>/dev/null)" == 9 ]] ||
  fail "deep read-only message on a terminal: exit code $(cat "$scratch/tty.code" 2>/dev/null)"
grep -qxF -- "$dos_deep\\GOLDED.MSG: Permission denied" "$scratch/tty.err" ||
  fail "deep read-only message on a terminal: the whole path is not on standard error"
tmux -L "$socket" capture-pane -p -t perm >"$scratch/tty.screen"
start="${dos_deep:0:20}" awk 'length($0) == 80 && index($0, ENVIRON["start"]) == 1 && /[.][.][.]$/' \
  "$scratch/tty.screen" | grep_quiet . || fail "deep read-only message on a terminal: no row cut to fit"

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  for f in "$scratch"/*.err; do echo "--- $f"; cat "$f"; done
  exit 1
fi
echo "messages and indexes the user may not rewrite are refused"
