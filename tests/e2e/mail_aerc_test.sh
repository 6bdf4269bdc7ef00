#!/usr/bin/env bash
# End to end: the README's recipe for aerc, its signature-cmd, in the real aerc. The mail sent
# holds the body, "-- " and one tagline of the database, whose use count rose by one, nothing
# else in the database changed; when quipster fails, the mail goes with the body alone.
# Usage: mail_aerc_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
command -v aerc >/dev/null || skip "aerc is not installed (apt-get install aerc)"
scratch_directory quipster-aerc
use_tmux_server "quipster-aerc-$$"

recipe="signature-cmd = quipster --print --database=~/tags/cookies | sed '1i-- '"
readme_shows "$recipe"

# aerc sends CR LF lines, quoted-printable: the separator's blank as =20.
expected() {
  printf 'Hello Bob,\r\n\r\nsee you at noon.\r\n'
  [[ -z "$1" ]] || printf -- '--=20\r\n%s\r\n' "${1//$'\n'/$'\r\n'}"
}

for case in tagline failing; do
  fail_context="aerc, $case"
  rm -rf "$work"/* "$work/.config"
  mail_files
  [[ $case == failing ]] && rm "$work/tags/cookies.txt"
  mkdir -p "$work/.config/aerc" "$work/Mail/INBOX/"{cur,new,tmp}
  cat >"$work/.config/aerc/accounts.conf" <<SETTINGS
[Ann]
source = maildir://$work/Mail
outgoing = $work/keep-mail
from = Ann <ann@example.org>
$recipe
SETTINGS
  chmod 600 "$work/.config/aerc/accounts.conf"
  # The test's editor writes the body; aerc's socket for other aercs stays in $work.
  printf '[compose]\neditor = %s\n' "$work/write-body" >"$work/.config/aerc/aerc.conf"
  in_mail_program "XDG_RUNTIME_DIR='$work' aerc 'mailto:bob@example.org?subject=Lunch'"
  wait_for "Send this email?" && keys y
  mail_sent aerc || continue
  grep -q '^Content-Transfer-Encoding: quoted-printable'$'\r''$' "$work/sent.mail" ||
    fail "not quoted-printable: $(cat -A "$work/sent.mail")"
  signature_is "$(mail_body; echo x)" expected
done
fail_context=""
finish "aerc's signature-cmd as the README gives it"
