#!/usr/bin/env bash
# End to end: quipster /N as mutt's editor hook, after the editor, on mutt's draft (LF line
# ends). The mail sent holds the body and the tagline, with LF line ends only. Each program runs
# twice: from the scratch directory, and as a user without privileges from a directory that user
# may not write, with its draft (0600) in a directory of its own: the draft is tagged all the
# same, and no copy of it is left anywhere.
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
if [[ $(id -u) -eq 0 ]]; then
  as_user="setpriv --reuid=nobody --regid=nogroup --clear-groups --"
else
  as_user=""
fi
for program in "${programs[@]}"; do
  for where in scratch locked; do
    fail_context="$program, $where"
    chmod -R u+w "$work"
    rm -rf "${work:?}"/*
    mail_setup
    mkdir "$work/drafts" "$work/locked"
    cat >>"$work/muttrc" <<SETTINGS
set signature=""
set tmpdir="$work/drafts"
set editor="$work/write-body %s; stat -c %a %s >$work/draft.mode; $quipster /N --database=~/tags/cookies --message %s"
SETTINGS
    if [[ "$where" == locked ]]; then
      chmod 755 "$work"
      [[ -n "$as_user" ]] && chown -R nobody:nogroup "$work"
      chown root "$work/locked" 2>/dev/null
      chmod 555 "$work/locked"
      compose_and_send "$program" "$work/locked" "$as_user"
    else
      compose_and_send "$program"
    fi
    [[ -f "$work/sent.mail" ]] || continue
    [[ "$(cat "$work/draft.mode")" == 600 ]] || fail "the draft's mode: $(cat "$work/draft.mode")"
    # The mail program may not have removed its own draft yet; nothing else may be there.
    left="$(ls -A "$work/locked"; ls -A "$work/drafts" | grep -v "^$program-")"
    [[ -z "$left" ]] || fail "left behind: $left"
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
done
fail_context=""
finish "quipster as the editor hook of ${programs[*]}"
