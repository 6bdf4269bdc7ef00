#!/usr/bin/env bash
# The tagline editor on 10,000 and 1,000,000 synthetic taglines:
#   - in process (bench/editor_keys.cc, built here against the Release tree's libraries): the
#     time from the editor's start to its first key read (freshness check, working copies, first
#     window and screen), and PgDn, PgUp, Ctrl+End and Ctrl+Home each timed key by key through
#     the real key loop, with the console refreshes each key asks for;
#   - the real binary in tmux at 80 x 25: `quipster /D`, menu item 1, the time until the editor
#     shows its first tagline, the CPU it uses while it waits for a key, and its peak memory
#     (VmHWM) after paging through the database, at both sizes.
# Usage: bench/editor.sh [path-to-quipster]   (QUICK=1: fewer keys and a shorter idle wait)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
build="$(dirname "$quipster")"
work="${BENCH_WORK:-$(mktemp -d "${TMPDIR:-/tmp}/quipster-editor.XXXXXX")}"
socket="quipster-editor-$$"
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; }
trap cleanup EXIT
if [[ "${QUICK:-0}" == 1 ]]; then repeats=40 idle=2; else repeats=200 idle=5; fi

keys="$work/editor_keys"
c++ -O2 -std=c++20 -I"$root" -o "$keys" "$root/bench/editor_keys.cc" \
  "$build/libquipster_core.a" "$build/libquipster_console.a" \
  "$build/libquipster_platform.a"

for n in 10000 1000000; do
  dir="$work/db-$n"
  mkdir -p "$dir"
  python3 "$root/bench/gen_source.py" "$n" 3 "$dir/Test1.txt" "$dir/entries"
  rm -f "$dir/entries"
  (cd "$dir" && "$quipster" /M /O /N </dev/null >/dev/null 2>&1)
done

echo "editor, in process ($repeats of each paging key; times in ms):"
for n in 10000 1000000; do
  dir="$work/db-$n"
  sync
  "$keys" "$dir" "$repeats" >"$work/keys-$n"
  /usr/bin/time -f %M -o "$work/keys-rss-$n" "$keys" "$dir" 20 >/dev/null
  awk -v n="$n" -v rss="$(cat "$work/keys-rss-$n")" '
    /^open/ { printf "  %9d taglines: open %.1f ms, peak RSS %.1f MB\n", n, $3, rss / 1024 }
    /^key/ { printf "  %9d taglines: %-9s median %.3f  max %.3f  refreshes per key %d\n", n, $2, $6, $8, $10 }
    /^paged/ { printf "  %9d taglines: %s\n", n, $0 }
  ' "$work/keys-$n"
done

# The real binary in tmux.
screen_has() { tmux -L "$socket" capture-pane -p -t ed | grep -qF "$1"; }
wait_for() {  # wait_for TEXT SECONDS: true once the pane shows TEXT
  local deadline=$(($(date +%s%N) + $2 * 1000000000))
  while (($(date +%s%N) < deadline)); do
    screen_has "$1" && return 0
    sleep 0.005
  done
  return 1
}
echo "editor, real binary in tmux (80 x 25):"
for n in 10000 1000000; do
  dir="$work/db-$n"
  tmux -u -L "$socket" -f /dev/null new-session -d -s ed -x 80 -y 25 "cd '$dir' && exec '$quipster' /D"
  tmux -L "$socket" set -sg escape-time 0
  wait_for "< Edit/View the current DBase >" 20 || { echo "editor: the menu did not appear" >&2; exit 1; }
  pid="$(tmux -L "$socket" display -p -t ed '#{pane_pid}')"
  sleep 0.5
  t0=$(date +%s%N)
  tmux -L "$socket" send-keys -t ed Enter  # item 1, selected from the start
  wait_for "Record:" 10 || { echo "editor: the editor did not appear" >&2; exit 1; }
  t1=$(date +%s%N)
  sleep 1
  hz="$(getconf CLK_TCK)"
  before=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  s0=$(date +%s%N)
  sleep "$idle"
  after=$(awk '{ print $14 + $15 }' "/proc/$pid/stat")
  s1=$(date +%s%N)
  for _ in $(seq 30); do tmux -L "$socket" send-keys -t ed PgDn; done
  tmux -L "$socket" send-keys -t ed C-End
  for _ in $(seq 30); do tmux -L "$socket" send-keys -t ed PgUp; done
  tmux -L "$socket" send-keys -t ed C-Home
  sleep 1
  hwm=$(awk '/^VmHWM/ { print $2 }' "/proc/$pid/status")
  tmux -L "$socket" send-keys -t ed Escape
  sleep 0.5
  tmux -L "$socket" kill-server 2>/dev/null || true
  awk -v n="$n" -v open=$(((t1 - t0) / 1000)) -v t=$((after - before)) -v hz="$hz" \
    -v ns=$((s1 - s0)) -v hwm="$hwm" 'BEGIN {
      printf "  %9d taglines: menu item 1 to the first tagline shown %.0f ms (tmux polling included), idle CPU %.2f%% of one core over %.0f s, peak RSS %.1f MB\n",
        n, open / 1000, 100 * (t / hz) / (ns / 1e9), ns / 1e9, hwm / 1024 }'
done
