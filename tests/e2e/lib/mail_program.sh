# Helpers for the end-to-end scripts that drive a real mail program (mutt, neomutt) in tmux
# through composing a message and sending it to a file. Sourced after tmux_session.sh, with
# $work and $quipster set.
#
# mail_setup writes, under $work (which is also $HOME for the mail program):
#   tags/cookies.txt  a database of three taglines (CR LF, as the program writes them)
#   keep-mail         the "sendmail": keeps the mail it is given in sent.mail
#   write-body        the "editor": puts a body above what the draft holds (LF, as mutt writes)
#   muttrc            the settings both programs share; the caller appends its own
mail_tagline_1=$'Mail is faster than a pigeon,\nbut the pigeon never bounces.'
mail_tagline_2='My signature is shorter than my patience.'
mail_tagline_3=$'Three lines:\nthe second says little,\nthe third ends here.'

mail_setup() {
  mkdir -p "$work/tags"
  printf '%s\r\n\r\n%s\r\n\r\n%s\r\n' "${mail_tagline_1//$'\n'/$'\r\n'}" "$mail_tagline_2" \
    "${mail_tagline_3//$'\n'/$'\r\n'}" >"$work/tags/cookies.txt"
  cat >"$work/keep-mail" <<'SCRIPT'
#!/bin/sh
cat >"$(dirname "$0")/sent.mail.part" && mv "$(dirname "$0")/sent.mail.part" "$(dirname "$0")/sent.mail"
SCRIPT
  cat >"$work/write-body" <<'SCRIPT'
#!/bin/sh
{ printf 'Hello Bob,\n\nsee you at noon.\n'; cat "$1"; } >"$1.new" && mv "$1.new" "$1"
SCRIPT
  chmod +x "$work/keep-mail" "$work/write-body"
  : >"$work/inbox"
  cat >"$work/muttrc" <<SETTINGS
set sendmail="$work/keep-mail"
set from="ann@example.org"
set use_from=yes
set realname="Ann"
set edit_headers=no
set askcc=no
set copy=no
set record=""
set send_charset="us-ascii:utf-8"
set folder="$work"
set spoolfile="$work/inbox"
set mbox_type=mbox
set header_cache=""
set message_cachedir=""
SETTINGS
}

# compose_and_send <mail program> [<directory> [<runner>]]: composes a message to bob with the
# settings in $work/muttrc and sends it; sent.mail then holds it. The program is started in
# <directory> ($work unless given), through <runner> when given (setpriv, say).
compose_and_send() {
  rm -f "$work/sent.mail"
  new_session -d -s "$tmux_session" -x 80 -y 25 \
    "cd '${2:-$work}' && HOME='$work' ${3:-} $1 -n -F '$work/muttrc' -s 'Lunch' bob@example.org; sleep 60"
  "${tmux[@]}" set -sg escape-time 0
  wait_for "To: bob@example.org" && keys Enter
  wait_for "Subject: Lunch" && keys Enter
  # The compose menu comes after the editor (and any hook after it) has finished.
  for _ in $(seq 300); do screen_text | grep_quiet -F "y:Send" && break; sleep 0.1; done
  wait_for "y:Send" && keys y
  for _ in $(seq 100); do [[ -f "$work/sent.mail" ]] && break; sleep 0.1; done
  [[ -f "$work/sent.mail" ]] || fail "$1: no mail sent"
  "${tmux[@]}" kill-session -t "$tmux_session" 2>/dev/null
}

# mail_body: the sent mail's body, after the first empty line.
mail_body() { sed '1,/^$/d' "$work/sent.mail"; }

# use_count <record>: that tagline's use count in the database.
use_count() { od -An -tu4 -j $((18 * $1 + 14)) -N4 "$work/tags/cookies.idx" | tr -d ' '; }
