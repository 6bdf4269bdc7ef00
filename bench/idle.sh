#!/usr/bin/env bash
# How much of a core the database menu uses while it waits for a key, and whether its waiting
# marker moves meanwhile. Runs `quipster /D` in tmux at 80 x 25 with the menu shown, takes the
# process's CPU time (utime + stime from /proc/PID/stat) over a few idle seconds, and prints it as
# a percentage of one core.
# Usage: bench/idle.sh [path-to-quipster] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
seconds="${2:-5}"
socket="quipster-idle-$$"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-idle.XXXXXX")"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# An empty database (source and compiled files) is enough for the menu.
: >"$work/Test1.txt"
: >"$work/Test1.idx"
: >"$work/Test1.dta"
touch -d '1 minute ago' "$work/Test1.txt"

tmux -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 "cd '$work' && exec '$quipster' /D"
for _ in $(seq 100); do
  tmux -L "$socket" capture-pane -p -t idle | grep -qF "Quipster Database System" && break
  sleep 0.1
done
tmux -L "$socket" capture-pane -p -t idle | grep -qF "Quipster Database System" || {
  echo "idle: the menu did not appear" >&2
  exit 1
}
pid="$(tmux -L "$socket" display -p -t idle '#{pane_pid}')"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
row20() { tmux -L "$socket" capture-pane -p -t idle | sed -n 20p; }

sleep 1  # let start-up settle
before_row="$(row20)"
before_ticks="$(cpu_ticks)"
start_ns="$(date +%s%N)"
sleep "$seconds"
after_ticks="$(cpu_ticks)"
end_ns="$(date +%s%N)"
after_row="$(row20)"

hz="$(getconf CLK_TCK)"
percent="$(awk -v t=$((after_ticks - before_ticks)) -v hz="$hz" -v ns=$((end_ns - start_ns)) \
  'BEGIN { printf "%.2f", 100 * (t / hz) / (ns / 1e9) }')"
echo "menu idle CPU: ${percent}% of one core over ${seconds} s"
echo "marker row before: [$before_row]"
echo "marker row after:  [$after_row]"
if [[ "$before_row" == "$after_row" ]]; then
  echo "idle: the waiting marker did not move" >&2
  exit 1
fi
