#!/usr/bin/env bash
# End to end: the README's recipe for Emacs message mode, message-signature as a function, in
# the real Emacs (-nw, in tmux): a mail composed with C-x m and sent through a local sendmail
# holds the body, "-- " (message mode's own) and one tagline of the database, whose use count
# rose by one, nothing else in the database changed; when quipster fails, the mail goes with
# the body alone.
# Usage: mail_emacs_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
command -v emacs >/dev/null || skip "Emacs is not installed (apt-get install emacs-nox)"
scratch_directory quipster-emacs
use_tmux_server "quipster-emacs-$$"

recipe="$(cat <<'RECIPE'
(setq message-signature
      (lambda ()
        (with-temp-buffer
          (and (eql 0 (call-process "quipster" nil '(t nil) nil
                                    "--print" "--database=~/tags/cookies"))
               (buffer-string)))))
RECIPE
)"
readme_shows "$recipe"

# The text goes on the empty line message mode leaves above its "-- ".
expected() {
  printf 'Hello Bob,\n\nsee you at noon.\n'
  [[ -z "$1" ]] || printf -- '-- \n%s\n' "$1"
}

for case in tagline failing; do
  fail_context="Emacs, $case"
  rm -rf "$work"/* "$work"/.[!.]*
  mail_files
  [[ $case == failing ]] && rm "$work/tags/cookies.txt"
  mkdir -p "$work/.emacs.d"
  # The test's sender and sendmail.
  cat >"$work/.emacs.d/init.el" <<SETTINGS
(setq user-full-name "Ann" user-mail-address "ann@example.org"
      message-send-mail-function 'message-send-mail-with-sendmail
      sendmail-program "$work/keep-mail")
$recipe
SETTINGS
  in_mail_program "emacs -nw"
  wait_for "GNU Emacs" && keys C-x m
  wait_for "--text follows this line--" && keys bob@example.org C-c C-f C-s
  wait_for "To: bob@example.org" && keys Lunch C-c C-b
  wait_for "Subject: Lunch" && keys 'Hello Bob,' Enter Enter 'see you at noon.'
  wait_for "see you at noon." && keys C-c C-c
  mail_sent Emacs || continue
  signature_is "$(mail_body; echo x)" expected
done
fail_context=""
finish "Emacs message mode's message-signature as the README gives it"
