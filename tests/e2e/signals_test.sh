#!/usr/bin/env bash
# Kills the real program with SIGINT, SIGTERM, SIGHUP and SIGKILL at several moments of a /N run
# that compiles a large source (a few hundred thousand taglines) and then tags a message, and
# checks after each kill that every file is whole: the message is byte for byte the original or
# the completely tagged one, the source is untouched, and the compiled files are the old ones,
# absent, or a complete compile (as many index records as the source has taglines, the last one
# ending exactly at the end of the line file).
#
# Usage: signals_test.sh <quipster> <build-dir>. Prints one "reliability kill ..." line per kill
# and a "reliability kills ..." summary for tools/reliability. QUIPSTER_SIGNAL_TAGLINES sets the
# size of the source (default 300000).
set -euo pipefail
bin=$(realpath "$1")
taglines=${QUIPSTER_SIGNAL_TAGLINES:-300000}
work=$(mktemp -d)
# Only this shell cleans up: a background ( ... ) that a signal reaches before it has dropped
# the traps it was forked with would otherwise run this one and remove the case under the test.
trap '[[ $BASHPID == "$$" ]] && rm -rf "$work"' EXIT
cd "$work"

# The large source: every third tagline has two lines.
awk -v n="$taglines" 'BEGIN {
  for (i = 1; i <= n; i++) {
    printf "Tagline %d has something to say.\r\n", i
    if (i % 3 == 0) printf "  and a second line, %d.\r\n", i
    printf "\r\n"
  }
}' >big.txt
printf 'Dear reader,\r\nthe body of the message.\r\n--- Editor 2.0\r\n * Origin: a place (1:2/3)\r\n' >message
# What a tagged message is once its tagline lines are taken out: the marker line above the tear.
printf 'Dear reader,\r\nthe body of the message.\r\n|X| Quipster 1.04\r\n--- Editor 2.0\r\n * Origin: a place (1:2/3)\r\n' >untagged

# An older compiled database, from another source, that the compile is to replace.
mkdir old
printf 'Old one.\r\n\r\nOld two,\r\nin two lines.\r\n\r\n' >old/Test1.txt
(cd old && "$bin" /M /O /N </dev/null >/dev/null 2>&1)
[[ -s old/Test1.idx && -s old/Test1.dta ]] || { echo "FAIL: the old database was not compiled"; exit 1; }

prepare() {  # a fresh case directory: the big source, newer than the old compiled files
  rm -rf case
  mkdir case
  cp big.txt case/Test1.txt
  cp old/Test1.idx old/Test1.dta case/
  touch -d '1 hour ago' case/Test1.idx case/Test1.dta
  cp message case/GOLDED.MSG
}

size() { stat -c %s "$1"; }
le32() { od -An -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
le16() { od -An -t d2 -j "$2" -N 2 "$1" | tr -d ' '; }

compiled_state() {  # old, absent, no-index, complete or DAMAGED
  local idx=case/Test1.idx dta=case/Test1.dta
  if [[ ! -e $idx && ! -e $dta ]]; then echo absent; return; fi
  if cmp -s $idx old/Test1.idx && cmp -s $dta old/Test1.dta; then echo old; return; fi
  if [[ ! -e $idx && -f $dta ]]; then
    # The compiler removes the old index just before it puts the new files in place; a line file
    # (old or new, but whole) without an index is compiled anew by the next run.
    if cmp -s $dta old/Test1.dta || (($(size $dta) == 81 * (taglines + taglines / 3))); then
      echo no-index
    else
      echo DAMAGED
    fi
    return
  fi
  if [[ ! -f $idx || ! -f $dta ]]; then echo DAMAGED; return; fi
  local is=$(size $idx) ds=$(size $dta)
  if ((is % 18 || ds % 81 || is / 18 != taglines)); then echo DAMAGED; return; fi
  local first=$(le32 $idx $((is - 18))) count=$(le16 $idx $((is - 14)))
  if ((first + count != ds / 81)); then echo DAMAGED; return; fi
  echo complete
}

message_state() {  # original, tagged or DAMAGED
  local m=case/GOLDED.MSG
  if cmp -s $m message; then echo original; return; fi
  local firsts=$(grep -c '^|_| ' $m || true)
  if ((firsts == 1)) && grep -v '^|_| \|^| | ' $m | cmp -s - untagged; then
    echo tagged
  else
    echo DAMAGED
  fi
}

# A run without a kill shows how long one takes, and that it completes.
prepare
start=$(date +%s%N)
(cd case && "$bin" /N </dev/null >/dev/null 2>&1) || { echo "FAIL: the run without a kill failed"; exit 1; }
run_ms=$((($(date +%s%N) - start) / 1000000))
[[ $(message_state) == tagged && $(compiled_state) == complete ]] ||
  { echo "FAIL: the run without a kill did not tag and compile"; exit 1; }
echo "a whole run takes ${run_ms} ms"

tried=0 damaged=0 strays=0 answered_strays=0
# judge DESCRIPTION EXTRA: after a kill, the files are each as they were or complete; a state
# without an index is sound when the next run recovers from it (it compiles and tags).
judge() {
  local msg db src=untouched
  msg=$(message_state)
  db=$(compiled_state)
  cmp -s case/Test1.txt big.txt || src=DAMAGED
  tried=$((tried + 1))
  echo "reliability kill $1 message=$msg compiled=$db source=$src${2:+ $2}"
  if [[ $msg == DAMAGED || $db == DAMAGED || $src == DAMAGED ]]; then
    damaged=$((damaged + 1))
  elif [[ $db == no-index ]]; then
    cp message case/GOLDED.MSG
    (cd case && "$bin" /N </dev/null >/dev/null 2>&1) || true
    if [[ $(message_state) != tagged || $(compiled_state) != complete ]]; then
      echo "the run after that kill did not recover"
      damaged=$((damaged + 1))
    fi
  fi
}

for signal in INT TERM HUP KILL; do
  for percent in 2 10 25 50 75 90 98; do
    prepare
    (cd case && exec "$bin" /N </dev/null >../run.log 2>&1) &
    pid=$!
    sleep "$(awk -v ms="$run_ms" -v p="$percent" 'BEGIN { printf "%.3f", ms * p / 100000 }')"
    kill -s "$signal" "$pid" 2>/dev/null || true
    rc=0
    { wait "$pid"; } 2>/dev/null || rc=$?
    left=$(find case -name '.*~' | wc -l)
    strays=$((strays + left))
    # A signal the program can answer removes its unfinished copies on the way out.
    [[ $signal == KILL ]] || answered_strays=$((answered_strays + left))
    judge "signal=$signal at=$percent% exit=$rc" "strays=$left"
  done
done
((answered_strays == 0)) ||
  { echo "FAIL: SIGINT, SIGTERM or SIGHUP left $answered_strays unfinished copies"; exit 1; }

# A signal the run was started with ignored (as nohup does) stays ignored: the run completes.
prepare
(cd case && trap '' HUP && exec "$bin" /N </dev/null >/dev/null 2>&1) &
pid=$!
sleep "$(awk -v ms="$run_ms" 'BEGIN { printf "%.3f", ms / 4000 }')"
kill -s HUP "$pid" 2>/dev/null || true
rc=0
{ wait "$pid"; } 2>/dev/null || rc=$?
((rc == 0)) && [[ $(message_state) == tagged && $(compiled_state) == complete ]] ||
  { echo "FAIL: an ignored SIGHUP ended the run (exit $rc)"; exit 1; }

# The unfinished copies a SIGKILL leaves are removed by the next run that replaces the same
# files, once nothing has written to them for a while (here: made to look an hour old).
prepare
(cd case && exec "$bin" /N </dev/null >/dev/null 2>&1) &
pid=$!
# A quarter of the way in: inside the compile, whatever the machine's speed that moment.
sleep "$(awk -v ms="$run_ms" 'BEGIN { printf "%.3f", ms / 4000 }')"
kill -KILL "$pid" 2>/dev/null || true
{ wait "$pid"; } 2>/dev/null || true
left_by_kill=$(find case -name '.*~' | wc -l)
find case -name '.*~' -exec touch -d '1 hour ago' {} +
# Should the killed run have finished after all, the next one still gets an untagged message.
cp message case/GOLDED.MSG
(cd case && "$bin" /N </dev/null >/dev/null 2>&1) || { echo "FAIL: the run after a kill failed"; exit 1; }
left_after=$(find case -name '.*~' | wc -l)
echo "reliability sweep left-by-kill=$left_by_kill left-after-next-run=$left_after"
((left_after == 0)) || { echo "FAIL: the next run left the killed run's copies"; exit 1; }
[[ $(message_state) == tagged && $(compiled_state) == complete ]] ||
  { echo "FAIL: the run after a kill did not tag and compile"; exit 1; }

# On a terminal: the same kills (but SIGKILL, which no program can answer) with the program in the
# foreground of an 80 x 25 tmux pane, during the banner's pause and after it. The terminal's
# modes must be as before the run, and the files whole as above.
restored=0 terminal_kills=0
if command -v tmux >/dev/null; then
  tmux=(tmux -u -L "quipster-signals-$$" -f /dev/null)
  trap '[[ $BASHPID == "$$" ]] && { "${tmux[@]}" kill-server 2>/dev/null; rm -rf "$work"; }' EXIT
  "${tmux[@]}" new-session -d -s sig -x 80 -y 25 -c "$work" \
    "env PS1='$ ' TERM=tmux-256color bash --norc --noprofile"
  for signal in INT TERM HUP; do
    for delay in 0.5 2.9 3.05 3.2; do
      prepare
      rm -f pid before after
      "${tmux[@]}" send-keys -t sig -l -- \
        "cd case; stty -g >../before; bash -c 'echo \$\$ >../pid; exec \"$bin\" /N'; stty -g >../after; cd .."
      "${tmux[@]}" send-keys -t sig Enter
      for _ in $(seq 500); do [[ -s pid ]] && break; sleep 0.02; done
      sleep "$delay"
      kill -s "$signal" "$(cat pid)" 2>/dev/null || true
      for _ in $(seq 1500); do [[ -s after ]] && break; sleep 0.02; done
      terminal_kills=$((terminal_kills + 1))
      modes=restored
      if [[ ! -s after ]] || ! cmp -s before after; then modes=NOT-RESTORED; fi
      [[ $modes == restored ]] && restored=$((restored + 1))
      judge "terminal signal=$signal after=${delay}s terminal=$modes" ""
    done
  done
fi

echo "reliability kills tried=$tried damaged=$damaged strays=$strays terminal=$restored/$terminal_kills"
((restored == terminal_kills)) || { echo "FAIL: the terminal was not restored after a kill"; exit 1; }
((damaged == 0)) || { echo "FAIL: $damaged kills left a damaged file"; exit 1; }
