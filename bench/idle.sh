#!/usr/bin/env bash
# How much of a core quipster uses while a screen waits for a key, and whether the screens that
# animate while they wait keep their pace. Each screen is brought up in tmux at 80 x 25; the
# process's CPU time is read from /proc (schedstat, in nanoseconds; stat's clock ticks where
# schedstat is missing) over a few idle seconds and printed as a percentage of one core.
#
# Screens: the database menu with its moving marker (its pace in columns a second is measured),
# the help text's pause (/H), the statistics report's pause, the editor and its delete
# confirmation with the blinking prompt (its period is measured). A screen that does not come
# up is reported, and the script fails after measuring the others.
# Usage: bench/idle.sh [path-to-quipster] [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
quipster="$(realpath "${1:-$root/build/quipster}")"
seconds="${2:-5}"
sessions=0
socket="quipster-idle-$$-0"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-idle.XXXXXX")"
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# A database of one-line taglines (so a delete asks for confirmation), compiled.
printf 'Idle taglines come first.\r\n\r\nA second one waits its turn.\r\n\r\nThe third sits still.\r\n' \
  >"$work/Test1.txt"
printf 'Hi,\r\n\r\n--- GoldED\r\n * Origin: Idle (1:1/1)\r\n' >"$work/GOLDED.MSG"
(cd "$work" && "$quipster" /M /N </dev/null >/dev/null 2>&1) || true

screen_text() { tmux -L "$socket" capture-pane -p -t idle; }
row() { screen_text | sed -n "$1p"; }
# wait_for TEXT [SECONDS]: true once TEXT is on the screen
wait_for() {
  local tries=$((${2:-5} * 10))
  for ((i = 0; i < tries; ++i)); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}
start() {  # start ARGS...: quipster in a fresh tmux server
  tmux -L "$socket" kill-server 2>/dev/null || true
  sessions=$((sessions + 1))
  socket="quipster-idle-$$-$sessions"
  tmux -L "$socket" -f /dev/null new-session -d -s idle -x 80 -y 25 \
    "cd '$work' && exec '$quipster' $*"
}
pid() { tmux -L "$socket" display -p -t idle '#{pane_pid}'; }
cpu_ns() {  # the process's CPU time so far, in nanoseconds
  if [[ -r "/proc/$1/schedstat" ]]; then
    awk '{ print $1 }' "/proc/$1/schedstat"
  else
    awk -v hz="$(getconf CLK_TCK)" '{ printf "%.0f\n", ($14 + $15) * 1e9 / hz }' "/proc/$1/stat"
  fi
}
# measure NAME: the CPU share of the screen now shown, over the idle seconds
measure() {
  local p before after start_ns end_ns
  p="$(pid)"
  sleep 1  # let drawing settle
  before="$(cpu_ns "$p")"
  start_ns="$(date +%s%N)"
  sleep "$seconds"
  after="$(cpu_ns "$p")"
  end_ns="$(date +%s%N)"
  awk -v c=$((after - before)) -v w=$((end_ns - start_ns)) -v n="$1" -v s="$seconds" \
    'BEGIN { printf "idle %s: %.2f%% of one core over %s s\n", n, 100 * c / w, s }'
}

status=0

# The menu, and its marker's pace: its column sampled every half second.
start /D
if wait_for "Quipster Database System"; then
  measure menu
  # The marker's pace: the times at which it reaches a new column, from the first such step
  # to the last, sampled every 50 ms.
  marker_column() { row 20 | awk '{ line = $0; sub(/^ *\*+ */, "", line); print length($0) - length(line) + 1 }'; }
  previous="$(marker_column)"
  steps=()
  for ((i = 0; i < 20 * seconds; ++i)); do
    sleep 0.05
    column="$(marker_column)"
    [[ "$column" != "$previous" ]] && steps+=("$(date +%s%N)")
    previous="$column"
  done
  if ((${#steps[@]} >= 2)); then
    awk -v a="${steps[0]}" -v b="${steps[-1]}" -v n=$((${#steps[@]} - 1)) \
      'BEGIN { printf "idle menu: the marker steps a column every %.2f s\n", (b - a) / n / 1e9 }'
  else
    echo "idle: the waiting marker did not move" >&2
    status=1
  fi

  # The statistics report's pause: item 3, reached with Down.
  tmux -L "$socket" send-keys -t idle Down Down Enter
  if wait_for "Statistical Breakdown"; then
    measure statistics
  else
    echo "idle statistics: not reached" >&2
    status=1
  fi
else
  echo "idle: the menu did not appear" >&2
  status=1
fi

# The editor (item 1) and its delete confirmation.
start /D
if wait_for "Quipster Database System"; then
  tmux -L "$socket" send-keys -t idle Enter
  sleep 1
  if screen_text | grep -qF "Quipster Database System"; then
    echo "idle: the editor did not open" >&2
    status=1
  else
    measure editor
    tmux -L "$socket" send-keys -t idle C-y
    if wait_for "Delete this tagline" 3; then
      measure "delete confirmation"
      # The prompt's period: row 5 sampled every 50 ms; a period is from one showing to the next.
      shows=()
      shown=0
      for ((i = 0; i < 20 * seconds; ++i)); do
        if row 5 | grep -qF "Delete this tagline"; then
          ((shown == 0)) && shows+=("$(date +%s%N)")
          shown=1
        else
          shown=0
        fi
        sleep 0.05
      done
      if ((${#shows[@]} >= 2)); then
        awk -v a="${shows[0]}" -v b="${shows[-1]}" -v n=$((${#shows[@]} - 1)) \
          'BEGIN { printf "idle delete confirmation: the prompt blinks every %.2f s\n", (b - a) / n / 1e9 }'
      else
        echo "idle delete confirmation: the prompt did not blink" >&2
        status=1
      fi
    else
      echo "idle: the delete confirmation did not appear" >&2
      status=1
    fi
  fi
fi

# The help text's pause.
start /H
if wait_for "/H - Help"; then
  measure help
else
  echo "idle help: the help text did not appear" >&2
  status=1
fi
exit "$status"
