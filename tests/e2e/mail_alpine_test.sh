#!/usr/bin/env bash
# End to end: the README's recipe for alpine, a signature program, in the real alpine: the body
# typed in its composer, the mail sent through a local sendmail. The mail holds the body, an
# empty line (alpine's), "-- " and one tagline of the database, whose use count rose by one,
# nothing else in the database changed; when quipster fails, its message stands in the
# signature's place, with no "-- ".
# Usage: mail_alpine_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
command -v alpine >/dev/null || skip "alpine is not installed (apt-get install alpine)"
scratch_directory quipster-alpine
use_tmux_server "quipster-alpine-$$"

setting='signature-file=.quipster-signature|'
program="#!/bin/sh
quipster --print --database=~/tags/cookies | sed '1i-- '"
readme_shows "$setting"
readme_shows "$program"

# Alpine puts what the program writes on standard error too where the signature goes: a
# failing quipster's message (as it gives it on its own), without "-- ".
expected() {
  printf 'Hello Bob,\n\nsee you at noon.\n'
  if [[ -n "$1" ]]; then
    printf '\n-- \n%s\n' "$1"
  else
    printf '\n'
    HOME="$work" "$quipster" --print '--database=~/tags/cookies' 2>&1 </dev/null
  fi
}

for case in tagline failing; do
  fail_context="alpine, $case"
  rm -rf "$work"/* "$work"/.[!.]*
  mail_files
  [[ $case == failing ]] && rm "$work/tags/cookies.txt"
  printf '%s\n' "$program" >"$work/.quipster-signature"
  chmod +x "$work/.quipster-signature"
  # The test's sendmail, and no copy of the mail kept (alpine would ask to make the folder).
  cat >"$work/.pinerc" <<SETTINGS
personal-name=Ann
user-domain=example.org
sendmail-path=$work/keep-mail -t
inbox-path=$work/inbox
default-fcc=""
$setting
SETTINGS
  : >"$work/inbox"
  in_mail_program "alpine bob@example.org"
  wait_for "COMPOSE MESSAGE" && cursor_at 11 4 "the composer"
  keys Enter Enter && cursor_at 11 6 "Enter Enter, to the subject"
  keys Lunch Enter && cursor_at 1 8 "the subject"
  keys 'Hello Bob,' Enter Enter 'see you at noon.' C-x
  wait_for "Send message?" && keys y
  mail_sent alpine || continue
  signature_is "$(mail_body; echo x)" expected
done
fail_context=""
finish "alpine's signature program as the README gives it"
