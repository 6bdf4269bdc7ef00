#!/usr/bin/env bash
# End to end: quipster /N as mutt's editor hook, after the editor, on mutt's draft (LF line
# ends). The mail sent holds the body and the tagline, with LF line ends only.
# Usage: mail_editor_hook_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
scratch_directory quipster-hook
use_tmux_server "quipster-hook-$$"

programs=(mutt)
command -v neomutt >/dev/null && programs+=(neomutt)
command -v mutt >/dev/null || { fail "mutt is not installed (.ci/run installs it)"; finish x; }
for program in "${programs[@]}"; do
  fail_context="$program"
  rm -rf "$work"/*
  mail_setup
  cat >>"$work/muttrc" <<SETTINGS
set signature=""
set editor="$work/write-body %s; $quipster /N --database=~/tags/cookies --message %s"
SETTINGS
  compose_and_send "$program"
  [[ -f "$work/sent.mail" ]] || continue
  body="$(mail_body)"
  grep -q $'\r' "$work/sent.mail" && fail "a CR in the mail sent: $(cat -A "$work/sent.mail")"
  [[ "$body" == $'Hello Bob,\n\nsee you at noon.\n'* ]] || fail "the body: $body"
  found=0
  for i in 1 2 3; do
    name="mail_tagline_$i"
    tagline="${!name}"
    # As the program puts it into a message: "|_| " before the first line, "| | " before others.
    shown="|_| ${tagline//$'\n'/$'\n| | '}"
    [[ "$body" == *"$shown"* ]] && found=$((found + 1))
  done
  [[ $found == 1 ]] || fail "not one tagline in the mail sent: $body"
done
fail_context=""
finish "quipster as the editor hook of ${programs[*]}"
