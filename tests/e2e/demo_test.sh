#!/usr/bin/env bash
# End to end: the README's first command on a fresh checkout. Clones the committed tree, runs
# tools/demo there in a tmux pane (the program on a real terminal), and checks the console
# lines of the run as the pane shows them and the tagged sample message: body, one tagline, the
# marker line, the tear line, the origin line.
# Usage: demo_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
source_dir="$(cd "$(dirname "$0")/../.." && pwd)"
export LC_ALL=C.UTF-8
scratch=$(mktemp -d)
tmux=(tmux -u -L "quipster-demo-$$" -f /dev/null)
trap '"${tmux[@]}" kill-server 2>/dev/null; rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"

if ! git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1; then
  echo "not a git checkout; nothing to clone"
  exit 0
fi
git clone -q "$source_dir" "$scratch/quipster" || { echo "clone failed"; exit 1; }

# The demo runs on the pane's terminal, so the program draws its screen there; the pane is
# tall enough to keep the program's last screen and the listing of the message below it.
"${tmux[@]}" new-session -d -s demo -x 80 -y 60 \
  "env PS1='$ ' TERM=tmux-256color bash --norc --noprofile"
"${tmux[@]}" send-keys -t demo -l -- \
  "cd '$scratch/quipster' && tools/demo; echo \$? > '$scratch/rc'"
"${tmux[@]}" send-keys -t demo Enter
for _ in $(seq 600); do
  [[ -s "$scratch/rc" ]] && break
  sleep 0.5
done
[[ -s "$scratch/rc" ]] || { echo "tools/demo did not finish"; exit 1; }
[[ "$(cat "$scratch/rc")" == 0 ]] || fail "tools/demo exit code $(cat "$scratch/rc")"
"${tmux[@]}" capture-pane -p -S - -t demo >"$scratch/out"

out="$scratch/out"
grep -qF "Using file: Test1.*" "$out" || fail "no 'Using file' line"
grep -qE 'Insert to : C:\\.*\\GOLDED\.MSG' "$out" || fail "no 'Insert to' line"
# The listing runs from its heading to the shell's next prompt.
message="$(sed -n '/^== .*GOLDED.MSG after the run/,/^\$ *$/p' "$out" | sed '1d;$d')"
expected_tail=$'|X| Quipster 1.04\n--- GoldED/LNX 1.1.5\n * Origin: The Lighthouse BBS, Harbour Point (2:280/1234)'
[[ "$message" == *"$expected_tail" ]] || fail "the message does not end with marker, tear and origin lines"
[[ "$message" == "Hello Marge,"* ]] || fail "the message body is not first"
[[ "$(grep -c '^|_| ' <<<"$message")" == 1 ]] || fail "not exactly one tagline in the message"
# The tagline stands right above the marker line.
above="$(grep -B1 -F '|X| Quipster 1.04' <<<"$message" | head -1)"
[[ "$above" == "|_| "* || "$above" == "| | "* ]] || fail "the line above the marker is not a tagline line"

if ((failures)); then
  echo "--- output"; cat "$out"
  exit 1
fi
echo "demo: ok"
