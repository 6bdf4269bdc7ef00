#!/usr/bin/env bash
# End to end: quipster --sign as mutt's and neomutt's editor hook, after the editor, on the
# program's draft (LF line ends). The mail sent is the body byte for byte, then "-- " and one
# tagline, with LF line ends only; the tagline's use count rose by one.
# Usage: mail_sign_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
scratch_directory quipster-sign
use_tmux_server "quipster-sign-$$"

programs=(mutt)
command -v neomutt >/dev/null && programs+=(neomutt)
command -v mutt >/dev/null || { fail "mutt is not installed (.ci/run installs it)"; finish x; }
for program in "${programs[@]}"; do
  fail_context="$program"
  rm -rf "$work"/*
  mail_setup
  # The README's recipe, with the test's editor for vim.
  cat >>"$work/muttrc" <<SETTINGS
set signature=""
set editor="$work/write-body %s; $quipster --sign=%s --database=~/tags/cookies.txt --max-lines=3"
SETTINGS
  compose_and_send "$program"
  [[ -f "$work/sent.mail" ]] || continue
  body="$(mail_body; printf x)"  # the x keeps the last line end
  body="${body%x}"
  found=0
  for i in 1 2 3; do
    name="mail_tagline_$i"
    [[ "$body" == $'Hello Bob,\n\nsee you at noon.\n-- \n'"${!name}"$'\n' ]] && found=$i
  done
  ((found)) || fail "the mail sent is not the body, \"-- \" and a tagline: $(printf '%s' "$body" | od -c)"
  if ((found)); then
    [[ "$(use_count $((found - 1)))" == 1 ]] || fail "the use count of tagline $found: $(use_count $((found - 1)))"
  fi
  leftovers="$(find "$work" -name '.*~' -o -name 'Quipster.Tmp')"
  [[ -z "$leftovers" ]] || fail "files left behind: $leftovers"
done
fail_context=""
finish "quipster --sign as the editor hook of ${programs[*]}"
