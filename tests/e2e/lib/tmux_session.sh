# Helpers for the end-to-end scripts that drive quipster in a tmux pane of their own (80 x 25).
# Sourced, not run: source "$(dirname "$0")/lib/tmux_session.sh"
#
# The script then calls scratch_directory <prefix> for $work (removed at exit, with every tmux
# server the script used) and use_tmux_server <socket> before start_session <command>.
# Settings a script may change after sourcing:
#   tmux_session  the session the helpers talk to (edit)
# and those of fail (lib/fail.sh), whose reports show the screen.

source "$(dirname "${BASH_SOURCE[0]}")/fail.sh"
source "$(dirname "${BASH_SOURCE[0]}")/tmux_start.sh"

tmux_session=edit
tmux=()
tmux_sockets=()

# scratch_directory <prefix>: $work, a new directory under $TMPDIR, gone at exit.
scratch_directory() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  trap end_session EXIT
}
end_session() {
  local socket
  for socket in "${tmux_sockets[@]}"; do tmux -L "$socket" kill-server 2>/dev/null || true; done
  rm -rf "$work"
}

# use_tmux_server <socket>: a server of the script's own, so no other session is touched; the
# helpers talk to it from now on.
use_tmux_server() {
  tmux_sockets+=("$1")
  tmux=(tmux -u -L "$1" -f /dev/null)
}
# start_session <command>: the command in a new 80 x 25 pane; Esc reaches it at once.
start_session() {
  new_session -d -s "$tmux_session" -x 80 -y 25 "$1"
  "${tmux[@]}" set -sg escape-time 0
}

screen_text() { "${tmux[@]}" capture-pane -p -t "$tmux_session" 2>/dev/null; }
keys() { "${tmux[@]}" send-keys -t "$tmux_session" "$@"; }
fail_details() {
  echo "--- screen ---"
  screen_text
}
# Waits until the screen shows a text (grep -F), up to 10 seconds.
wait_for() {
  for _ in $(seq 100); do
    screen_text | grep_quiet -F -- "$1" && return 0
    sleep 0.1
  done
  fail "the screen never showed: $1"
  return 1
}
# cursor_at <column> <row> <what>: waits until the terminal's cursor stands at column, row
# (from 1), up to 5 seconds.
cursor_at() {
  local want="$(($1 - 1)),$(($2 - 1))" got
  for _ in $(seq 50); do
    got=$("${tmux[@]}" display -p -t "$tmux_session" '#{cursor_x},#{cursor_y}')
    [[ "$got" == "$want" ]] && return 0
    sleep 0.1
  done
  fail "cursor at $got (from 0), want $want after: $3"
  return 1
}
# row_is <row> <text> <what>: waits until the screen row reads the text (trailing blanks left out),
# up to 5 seconds.
row_is() {
  local got
  for _ in $(seq 50); do
    got=$(screen_text | sed -n "$1p" | sed 's/ *$//')
    [[ "$got" == "$2" ]] && return 0
    sleep 0.1
  done
  fail "row $1 reads '$got', want '$2' after: $3"
  return 1
}
header() {  # record size: the start of its header row as the editor shows it
  printf '☻ Record: %12d    Size: %3d' "$1" "$2"
}

# files_are <dir> <names>: the directory holds just these files (sorted, blank-separated), so
# no working copy or temporary file was left behind.
files_are() {
  local got
  got="$(cd "$1" && ls -A | sort | tr '\n' ' ')"
  [[ "$got" == "$2 " ]] || fail "files beside the database: $got"
}
# exit_code_is <code> <file> [what]: waits up to 10 seconds for the file the pane's command writes
# its exit code to, and checks the code.
exit_code_is() {
  for _ in $(seq 100); do [[ -f "$2" ]] && break; sleep 0.1; done
  [[ "$(cat "$2" 2>/dev/null)" == "$1" ]] || fail "${3:+$3: }exit code $(cat "$2" 2>/dev/null)"
}
