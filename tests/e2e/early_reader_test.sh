#!/usr/bin/env bash
# End to end: a reader of standard output that stops early. `--export=- | head -1`,
# `--match=TEXT | head -1` and an answer (--print, --export, --match, --help, --version) written
# into a pipe whose reader has already gone end quietly with exit status 141, as cat or fortune
# ended by SIGPIPE do, whether the run was started with SIGPIPE ignored or not; a tagline that
# did not go out is not counted. A full disk (/dev/full) is still "I/O error 101" on standard
# error.
# Usage: early_reader_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/fail.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-reader.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A database far larger than a pipe holds: 20,000 taglines of about 60 characters.
for ((n = 0; n < 20000; n++)); do
  printf 'Tagline number %05d, long enough to fill a pipe in good time.\n' "$n"
done >many.lines
timeout 60 "$quipster" --import=many.lines --format=lines --database=many </dev/null >/dev/null ||
  fail "the import of the large database failed"
printf 'The only tagline.\r\n' >one.txt
timeout 30 "$quipster" --print --database=one </dev/null >/dev/null || fail "compiling one failed"
use_count() {  # the use count of record 0 in index file $1
  od -An -tu4 -j 14 -N4 "$1" | tr -d ' '
}

# into_gone_reader <SIGPIPE: default|ignored> <arguments...>: runs with standard output a pipe
# whose reading end is closed before the run starts; $code, gone.err.
into_gone_reader() {
  local disposition="$1"; shift
  python3 - "$disposition" "$quipster" "$@" 2>gone.err <<'EOF'
import os, signal, subprocess, sys
disposition, command = sys.argv[1], sys.argv[2:]
read_end, write_end = os.pipe()
os.close(read_end)
ignore = (lambda: signal.signal(signal.SIGPIPE, signal.SIG_IGN)) if disposition == "ignored" else None
run = subprocess.run(command, stdin=subprocess.DEVNULL, stdout=write_end, preexec_fn=ignore,
                     timeout=30)
# A run ended by a signal shows as the shell shows it.
sys.exit(run.returncode if run.returncode >= 0 else 128 - run.returncode)
EOF
  code=$?
}

cases=(
  "--print --database=one"
  "--print --database=one --max-lines=1"
  "--export=- --database=one"
  "--export=- --database=many"
  "--match=tagline --database=one"
  "--match=number --database=many"
  "--help"
  "--version"
)
for disposition in default ignored; do
  for entry in "${cases[@]}"; do
    read -r -a args <<<"$entry"
    fail_context="$entry, SIGPIPE $disposition"
    into_gone_reader "$disposition" "${args[@]}"
    [[ $code -eq 141 ]] || fail "exit status $code"
    [[ -s gone.err ]] && fail "standard error: $(cat gone.err)"
  done
done
fail_context=""
[[ "$(use_count one.idx)" == 1 ]] || fail "a tagline that did not go out was counted"

# A real pipeline: head takes the first line and goes; quipster ends quietly.
for entry in "--export=- --database=many" "--match=number --database=many"; do
  read -r -a args <<<"$entry"
  for disposition in default ignored; do
    fail_context="$entry | head -1, SIGPIPE $disposition"
    if [[ $disposition == ignored ]]; then trap '' PIPE; fi
    first="$(timeout 60 "$quipster" "${args[@]}" </dev/null 2>pipe.err | head -1)"
    codes=("${PIPESTATUS[@]}")
    trap - PIPE
    [[ "$first" == "Tagline number 00000, long enough to fill a pipe in good time." ]] ||
      fail "head read: $first"
    [[ ${codes[0]} -eq 141 ]] || fail "exit status ${codes[0]}"
    [[ -s pipe.err ]] && fail "standard error: $(cat pipe.err)"
  done
done
fail_context=""

# A full disk is a failure, said on standard error; nothing is counted.
for entry in "--print --database=one" "--export=- --database=many" "--export=- --database=one" \
  "--match=number --database=many" "--match=tagline --database=one" "--version"; do
  read -r -a args <<<"$entry"
  fail_context="$entry >/dev/full"
  timeout 60 "$quipster" "${args[@]}" </dev/null >/dev/full 2>full.err
  code=$?
  [[ $code -eq 101 ]] || fail "exit status $code"
  grep -qxF "quipster: I/O error 101: write failed on standard output: No space left on device" \
    full.err || fail "standard error: $(cat full.err)"
done
fail_context=""
[[ "$(use_count one.idx)" == 1 ]] || fail "a tagline written to a full disk was counted"

finish "a reader that stops early"
