#!/usr/bin/env bash
# End to end: keys sent into a tmux pane reach the key-echo program as the console's codes,
# under each terminal description a pane commonly has; codes 2 and 24-27 show as their glyphs.
# Usage: keys_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
keyecho="$2/quipster_keyecho"
[[ -x "$keyecho" ]] || { echo "no key-echo program at $keyecho"; exit 1; }
export LC_ALL=C.UTF-8
tmux=()
trap '[[ ${#tmux[@]} -gt 0 ]] && "${tmux[@]}" kill-server 2>/dev/null' EXIT
source "$(dirname "$0")/lib/fail.sh"

pane() { "${tmux[@]}" capture-pane -p -t keys; }
key_count() { pane | sed -n 's/^Keys: \([0-9]*\).*/\1/p'; }
last_codes() { pane | sed -n 's/^Last: //p'; }

# Waits until the program has read more than $1 keys; prints the count.
wait_past() {
  local count
  for _ in $(seq 100); do
    count=$(key_count)
    if [[ -n "$count" && "$count" -gt "$1" ]]; then echo "$count"; return 0; fi
    sleep 0.05
  done
  echo "${count:-none}"
  return 1
}

# expect <codes> <send-keys arguments...>
expect() {
  local want="$1"; shift
  local before after got
  before=$(key_count)
  "${tmux[@]}" send-keys -t keys "$@"
  if ! after=$(wait_past "$before"); then fail "$* gave no key"; return; fi
  got=$(last_codes)
  [[ "$got" == "$want" ]] || fail "$*: got '$got', want '$want'"
  [[ "$after" -eq $((before + 1)) ]] || fail "$*: $((after - before)) keys arrived, want 1"
}

control_keys=(a:1 c:3 d:4 e:5 f:6 g:7 k:11 l:12 n:14 q:17 r:18 s:19 t:20 u:21 v:22 w:23 x:24 y:25 z:26)

for term in tmux-256color screen xterm-256color; do
  fail_context="$term"
  # A server of our own for each terminal description, so no other session is touched.
  tmux=(tmux -u -L "quipster-keys-$$-$term" -f /dev/null)
  "${tmux[@]}" new-session -d -s keys -x 80 -y 25 "env TERM=$term $keyecho; sleep 60"
  for _ in $(seq 100); do [[ "$(key_count)" == 0 ]] && break; sleep 0.05; done
  [[ "$(key_count)" == 0 ]] || { fail "key-echo did not start"; continue; }

  glyphs=$(pane | sed -n 's/^Glyphs: //p')
  [[ "$glyphs" == "☻↑↓→←" ]] || fail "glyphs shown as '$glyphs'"

  expect 8 BSpace
  expect 127 C-h
  expect 13 Enter
  expect 27 Escape
  expect "0,21" M-y
  expect "0,59" F1
  expect "0,71" Home
  expect "0,72" Up
  expect "0,73" PPage
  expect "0,75" Left
  expect "0,77" Right
  expect "0,79" End
  expect "0,80" Down
  expect "0,81" NPage
  expect "0,82" IC
  expect "0,83" DC
  expect "0,115" C-Left
  expect "0,116" C-Right
  expect "0,117" C-End
  expect "0,119" C-Home
  expect "0,255" C-DC
  for pair in "${control_keys[@]}"; do expect "${pair#*:}" "C-${pair%%:*}"; done
  expect 97 a
  expect 32 Space
  expect 126 '~'
  # An escape sequence no terminal description knows is swallowed whole: only the x arrives.
  before=$(key_count)
  "${tmux[@]}" send-keys -t keys -H 1b 5b 31 3b 39 58
  sleep 0.2
  "${tmux[@]}" send-keys -t keys x
  after=$(wait_past "$before") || fail "x after the unknown sequence gave no key"
  [[ "$(last_codes)" == 120 && "$after" -eq $((before + 1)) ]] ||
    fail "unknown sequence: $((after - before)) keys, last '$(last_codes)'"

  expect 113 q  # q ends the program
  pane | grep_quiet "done" || fail "key-echo did not end on q"
  "${tmux[@]}" kill-server 2>/dev/null
done

if [[ $failures -gt 0 ]]; then
  echo "$failures failures"
  exit 1
fi
echo "all keys arrived"
