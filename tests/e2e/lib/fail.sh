# How the end-to-end scripts report a failed check. Sourced, not run:
# source "$(dirname "$0")/lib/fail.sh"
#
# Settings a script may change after sourcing:
#   fail_context  shown as "FAIL [context]:" when set (e.g. the terminal description, the case)
#   fail_stops    1: fail reports on stderr and ends the script at once; otherwise it counts
#                 into $failures and the script goes on, to end with finish (or its own count)
# fail_details is called after each report for what else helps to see the fault; it shows
# nothing unless a helper defines it (tmux_session.sh shows the screen).

fail_context=""
fail_stops=0
failures=0
fail_details() { :; }

fail() {
  if [[ "$fail_stops" == 1 ]]; then
    {
      echo "FAIL${fail_context:+ [$fail_context]}: $*"
      fail_details || true
    } >&2
    exit 1
  fi
  echo "FAIL${fail_context:+ [$fail_context]}: $*"
  fail_details
  failures=$((failures + 1))
}

# finish <what>: the count of failures and exit 1, or PASS.
finish() {
  if [[ $failures -gt 0 ]]; then
    echo "$failures failures"
    exit 1
  fi
  echo "PASS: $1"
}

# grep_quiet <grep arguments>: grep -q at the end of a pipeline, its input read to the end. grep -q
# leaves at the first match, and a writer that is still writing (bash's printf writes each line on
# its own, tmux a screen in pieces) then dies of SIGPIPE, which pipefail makes the pipeline's
# failure: a match reported as none.
grep_quiet() {
  local status=0
  grep -q "$@" || status=$?
  cat >/dev/null
  return "$status"
}
