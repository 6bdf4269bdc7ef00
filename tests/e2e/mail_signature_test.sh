#!/usr/bin/env bash
# End to end: quipster --print as the signature command of the real mutt (and neomutt, where
# installed). The mail sent holds the body, "-- " and one tagline of the database, with LF
# line ends only, and that tagline's use count rose by one.
# Usage: mail_signature_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
scratch_directory quipster-mail
use_tmux_server "quipster-mail-$$"

programs=(mutt)
command -v neomutt >/dev/null && programs+=(neomutt)
command -v mutt >/dev/null || { fail "mutt is not installed (.ci/run installs it)"; finish x; }
for program in "${programs[@]}"; do
  fail_context="$program"
  rm -rf "$work"/*
  mail_setup
  cat >>"$work/muttrc" <<SETTINGS
set signature="$quipster --print --database=~/tags/cookies|"
set editor="$work/write-body"
SETTINGS
  compose_and_send "$program"
  [[ -f "$work/sent.mail" ]] || continue
  body="$(mail_body)"
  grep -q $'\r' "$work/sent.mail" && fail "a CR in the mail sent"
  [[ "$body" == $'Hello Bob,\n\nsee you at noon.\n\n-- \n'* ]] ||
    fail "the body and the signature separator: $body"
  signature="${body#*$'\n-- \n'}"
  record=-1
  for i in 1 2 3; do
    name="mail_tagline_$i"
    [[ "$signature" == "${!name}" ]] && record=$((i - 1))
  done
  if [[ $record -lt 0 ]]; then
    fail "the signature is not one tagline of the database: $signature"
    continue
  fi
  total=0
  for i in 0 1 2; do total=$((total + $(use_count $i))); done
  [[ "$(use_count $record)" == 1 && $total == 1 ]] ||
    fail "use counts after one mail: record $record has $(use_count $record), all $total"
done
fail_context=""
finish "--print as the signature command of ${programs[*]}"
