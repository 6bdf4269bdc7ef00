#!/usr/bin/env bash
# End to end: quipster --print as the signature command of the real mutt (and neomutt, where
# installed). The mail sent holds the body, "-- " and one tagline of the database, with LF
# line ends only; that tagline's use count rose by one, and nothing else in the database changed.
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
# mutt writes the signature below an empty line, with its own "-- ".
expected() { printf 'Hello Bob,\n\nsee you at noon.\n\n-- \n%s\n' "$1"; }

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
  grep -q $'\r' "$work/sent.mail" && fail "a CR in the mail sent"
  signature_is "$(mail_body; echo x)" expected
done
fail_context=""
finish "--print as the signature command of ${programs[*]}"
