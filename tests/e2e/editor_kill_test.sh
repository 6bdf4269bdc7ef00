#!/usr/bin/env bash
# Kills the real program (SIGKILL, and SIGTERM) at several moments after ^K D and after Esc of an
# editing session on a large database (a few hundred thousand taglines), one edit made, and
# checks after each kill that the database is whole:
#   - the source text and both compiled files exactly as before the session; or
#   - once the new source text is in place (only after ^K D): the new text, with compiled files
#     that are the new ones (the same use counts and dates, the edit in them, not older than the
#     text), or the old ones older than the new text, or no index at all — both of which the next
#     run compiles;
# then that the next run works (a /O /N run ends with 0 and leaves compiled files that agree
# with the source text and are not older than it), and that a later editing session clears the
# working copies the killed run left behind and leaves none of its own. SIGTERM leaves no copy.
# Usage: editor_kill_test.sh <quipster> [build-dir [case | begin | end]]. Without a case every
# case runs, one after another. ctest runs each case as a test of its own, side by side (the
# names below); "begin" clears the states they record under the build directory and "end" checks
# the sweep over them once they are all done. QUIPSTER_EDITOR_KILL_TAGLINES sets the size
# (default 200000).
# ctest-shards: kd-kill-0 kd-kill-0.03 kd-kill-0.08 kd-kill-0.15 kd-kill-0.3 kd-kill-0.6 kd-kill-1.2 kd-kill-3 kd-term-0.1 esc-kill-0 esc-kill-0.05
set -uo pipefail
bin="$(realpath "$1")"
build="${2:-}"
only="${3:-}"
states="${build:+$(realpath "$build")/e2e-shards/editor_kill_test}"
taglines=${QUIPSTER_EDITOR_KILL_TAGLINES:-200000}
export LC_ALL=C.UTF-8
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-editor-kill.XXXXXX")"
socket="quipster-kill-$$"
tmux=(tmux -u -L "$socket" -f /dev/null)
trap '"${tmux[@]}" kill-server 2>/dev/null; rm -rf "$work"' EXIT
source "$(dirname "$0")/lib/fail.sh"
source "$(dirname "$0")/lib/tmux_start.sh"
fail_context=setup
cd "$work"

# The database: every third tagline has two lines; compiled, then a few use counts raised so
# that losing them would show.
make_base() {
  mkdir base
  awk -v n="$taglines" 'BEGIN {
    for (i = 1; i <= n; i++) {
      printf "Tagline %d has something to say.\r\n", i
      if (i % 3 == 0) printf "  and a second line, %d.\r\n", i
      printf "\r\n"
    }
  }' >base/Test1.txt
  (cd base && "$bin" /M /O /N </dev/null >/dev/null 2>&1) || { echo "FAIL: compile"; exit 1; }
  for _ in 1 2 3; do (cd base && "$bin" /O /N </dev/null >/dev/null 2>&1); done
  touch -d '10 minutes ago' base/Test1.txt
  touch -d '5 minutes ago' base/Test1.idx base/Test1.dta
}
# The edit: typed over the start of the first line (the editor starts in overwrite mode).
edit="KILLTEST"
first_line="Tagline 1 has something to say."
edited_line="$edit${first_line:${#edit}}"

# Checks a database directory: "old", "new", "stale" (the new text, the old compiled files
# older than it), "no-index" (the new text, no index), or "DAMAGED: why".
judge() {
  python3 - "$1" base "$first_line" "$edited_line" <<'EOF'
import os, struct, sys
case, base, first, edited = sys.argv[1:5]

def read(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None

def mtime(path):
    return os.stat(path).st_mtime_ns

src, idx, dta = (read(os.path.join(case, n)) for n in ("Test1.txt", "Test1.idx", "Test1.dta"))
bsrc, bidx, bdta = (read(os.path.join(base, n)) for n in ("Test1.txt", "Test1.idx", "Test1.dta"))
if src == bsrc:
    print("old" if idx == bidx and dta == bdta else "DAMAGED: old source, compiled files changed")
    sys.exit()
want_src = bsrc.replace(first.encode(), edited.encode(), 1)
if src != want_src:
    print("DAMAGED: the source is neither the old nor the new text")
    sys.exit()
src_time = mtime(os.path.join(case, "Test1.txt"))
if idx is None:
    print("no-index" if dta is not None else "DAMAGED: no compiled files at all")
    sys.exit()
if dta is None:
    print("DAMAGED: an index without a line file")
    sys.exit()
newer = mtime(os.path.join(case, "Test1.idx")) >= src_time and \
    mtime(os.path.join(case, "Test1.dta")) >= src_time
if idx == bidx and dta == bdta:
    print("DAMAGED: old compiled files not older than the new text" if newer else "stale")
    sys.exit()
# The new compiled files: the old ones with the edit, use counts and dates kept, fresh.
want_dta = bytearray(bdta)
want_dta[1:1 + len(edited)] = edited.encode()
if idx == bidx and dta == bytes(want_dta):
    print("new" if newer else "DAMAGED: new compiled files older than the new text")
else:
    print("DAMAGED: compiled files that are neither the old nor the new ones")
EOF
}

# The compiled files agree with the source text and are not older than it.
agrees() {
  python3 - "$1" <<'EOF'
import os, struct, sys
case = sys.argv[1]
text = open(os.path.join(case, "Test1.txt"), "rb").read().split(b"\x1a")[0]
lines = text.split(b"\r")
lines = [l[1:] if i and l.startswith(b"\n") else l for i, l in enumerate(lines)]
if lines and lines[-1] == b"":
    lines.pop()
taglines, current = [], []
for line in lines:
    if line == b"":
        taglines.append(current)
        current = []
    else:
        current.append(b" " if line == b"\x00" else line)
if current:
    taglines.append(current)
idx = open(os.path.join(case, "Test1.idx"), "rb").read()
dta = open(os.path.join(case, "Test1.dta"), "rb").read()
if len(idx) != 18 * len(taglines):
    sys.exit("%d index records for %d taglines" % (len(idx) // 18, len(taglines)))
for n, lines in enumerate(taglines):
    first, count = struct.unpack_from("<ih", idx, 18 * n)
    got = [dta[81 * (first + i) + 1:81 * (first + i) + 1 + dta[81 * (first + i)]] for i in range(count)]
    if got != lines:
        sys.exit("tagline %d differs" % n)
t = os.stat(os.path.join(case, "Test1.txt")).st_mtime_ns
for name in ("Test1.idx", "Test1.dta"):
    if os.stat(os.path.join(case, name)).st_mtime_ns < t:
        sys.exit(name + " is older than the source")
EOF
}

screen_has() { "${tmux[@]}" capture-pane -p -t kill 2>/dev/null | grep_quiet -F -- "$1"; }
wait_for() {  # wait_for TEXT: up to 30 seconds
  for _ in $(seq 600); do
    screen_has "$1" && return 0
    sleep 0.05
  done
  return 1
}
start_editor() {  # in directory case: quipster /D, menu item 1; sets pid
  "${tmux[@]}" kill-server 2>/dev/null
  new_session -d -s kill -x 80 -y 25 "cd '$work/case' && exec '$bin' /D"
  "${tmux[@]}" set -sg escape-time 0
  wait_for "< Edit/View the current DBase >" || { fail "the menu did not appear"; return 1; }
  pid="$("${tmux[@]}" display -p -t kill '#{pane_pid}')"
  "${tmux[@]}" send-keys -t kill Enter  # item 1, selected from the start
  wait_for "Record:" || { fail "the editor did not appear"; return 1; }
}

seen=()
run_case() {  # run_case KEYS SIGNAL DELAY [session]: with "session", a later session too
  local keys="$1" signal="$2" delay="$3" session="${4:-}"
  fail_context="$keys $signal after ${delay}s"
  rm -rf case
  mkdir case
  cp -p base/Test1.txt base/Test1.idx base/Test1.dta case/
  start_editor || return
  "${tmux[@]}" send-keys -t kill -l "$edit"
  wait_for "$edit" || { fail "the edit did not show"; return; }
  if [[ "$keys" == "^K D" ]]; then
    "${tmux[@]}" send-keys -t kill C-k d
  else
    "${tmux[@]}" send-keys -t kill Escape
  fi
  sleep "$delay"
  kill "-$signal" "$pid" 2>/dev/null
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  "${tmux[@]}" kill-server 2>/dev/null

  local state
  state="$(judge case)"
  [[ "$state" == DAMAGED* ]] && fail "$state"
  [[ "$keys" == "Esc" && "$state" != old ]] && fail "Esc left the database $state"
  if [[ "$signal" == TERM ]] && ls -A case | grep_quiet '^\.'; then
    fail "SIGTERM left copies: $(ls -A case | grep '^\.' | tr '\n' ' ')"
  fi
  seen+=("$state")
  echo "reliability kill editor $keys $signal ${delay}s: $state"

  # The next run completes the database by itself.
  (cd case && "$bin" /O /N </dev/null >/dev/null 2>&1) || fail "the next run failed"
  local why
  why="$(agrees case 2>&1)" || fail "after the next run: $why"
  [[ -n "$session" ]] || return
  # Copies a killed run left are cleared by the next session once abandoned; it leaves none.
  find case -maxdepth 1 -name '.*~' -exec touch -d '1 minute ago' {} +
  start_editor || return
  "${tmux[@]}" send-keys -t kill Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  # The menu is back after the editor; Esc there ends the run.
  "${tmux[@]}" send-keys -t kill Escape
  for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.05; done
  "${tmux[@]}" kill-server 2>/dev/null
  # (A half-written source text a kill left is cleared by the next export, as every unfinished
  # copy is by the next replacement of its file.)
  if ls -A case | grep -v '^\.Test1\.txt\.' | grep_quiet '^\.'; then
    fail "copies left after the next session: $(ls -A case | grep '^\.' | tr '\n' ' ')"
  fi
}

# The cases, one a line: name|keys|signal|delay|session. The last moment comes after ^K D has
# ended even in a sanitizer build on a loaded machine.
case_table() {
  local delay
  for delay in 0 0.03 0.08 0.15 0.3 0.6 1.2 3; do echo "kd-kill-$delay|^K D|KILL|$delay|session"; done
  echo "kd-term-0.1|^K D|TERM|0.1|"
  for delay in 0 0.05; do echo "esc-kill-$delay|Esc|KILL|$delay|"; done
}

# The sweep must have reached both sides of the moment the new text goes in place.
check_sweep() {
  printf '%s\n' "${seen[@]}" | grep_quiet -x old || fail "no kill came before the new text"
  printf '%s\n' "${seen[@]}" | grep_quiet -x new || fail "no kill came after the session ended"
  echo "reliability kills editor: ${#seen[@]} kills, states: $(printf '%s\n' "${seen[@]}" | sort | uniq -c | tr -s ' \n' ' ')"
}

case "$only" in
  "")
    make_base
    while IFS='|' read -r -u 3 name keys signal delay session; do
      run_case "$keys" "$signal" "$delay" "$session"
    done 3< <(case_table)
    check_sweep
    ;;
  begin)
    rm -rf "$states"
    mkdir -p "$states" || { echo "FAIL: cannot make $states"; exit 1; }
    ;;
  end)
    fail_context=sweep
    while IFS='|' read -r name _; do
      if [[ -f "$states/$name" ]]; then
        seen+=("$(cat "$states/$name")")
      else
        fail "case $name recorded no state (every case runs between begin and end)"
      fi
    done < <(case_table)
    check_sweep
    ;;
  *)
    line="$(case_table | awk -F'|' -v name="$only" '$1 == name')"
    [[ -n "$line" ]] || { echo "FAIL: no case $only"; exit 1; }
    [[ -n "$states" && -d "$states" ]] || { echo "FAIL: no directory for the states (a build directory, begin first)"; exit 1; }
    rm -f "$states/$only"
    make_base
    IFS='|' read -r name keys signal delay session <<<"$line"
    run_case "$keys" "$signal" "$delay" "$session"
    ((${#seen[@]})) && echo "${seen[0]}" >"$states/$only"
    ;;
esac
if ((failures)); then
  echo "editor_kill_test${only:+ $only}: $failures failures"
  exit 1
fi
echo "editor_kill_test${only:+ $only}: passed"
