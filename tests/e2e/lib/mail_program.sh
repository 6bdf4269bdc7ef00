# Helpers for the end-to-end scripts that drive a real mail program (mutt, neomutt, aerc,
# alpine, Emacs) in tmux through composing a message and sending it to a file. Sourced after
# tmux_session.sh, with $work and $quipster set.
#
# mail_files writes, under $work (which is also $HOME for the mail program):
#   tags/cookies.txt  a database of three taglines (CR LF, as the program writes them)
#   keep-mail         the "sendmail": keeps the mail it is given in sent.mail
#   write-body        the "editor": puts a body above what the draft holds (LF, as mutt writes)
#   bin/quipster      the binary under test, for recipes that name it as `quipster` ($PATH)
# mail_setup writes them and muttrc, the settings mutt and neomutt share; the caller appends
# its own.
mail_tagline_1=$'Mail is faster than a pigeon,\nbut the pigeon never bounces.'
mail_tagline_2='My signature is shorter than my patience.'
mail_tagline_3=$'Three lines:\nthe second says little,\nthe third ends here.'

mail_database_text() {
  printf '%s\r\n\r\n%s\r\n\r\n%s\r\n' "${mail_tagline_1//$'\n'/$'\r\n'}" "$mail_tagline_2" \
    "${mail_tagline_3//$'\n'/$'\r\n'}"
}

mail_files() {
  mkdir -p "$work/tags" "$work/bin"
  ln -s "$quipster" "$work/bin/quipster"
  mail_database_text >"$work/tags/cookies.txt"
  cat >"$work/keep-mail" <<'SCRIPT'
#!/bin/sh
cat >"$(dirname "$0")/sent.mail.part" && mv "$(dirname "$0")/sent.mail.part" "$(dirname "$0")/sent.mail"
SCRIPT
  cat >"$work/write-body" <<'SCRIPT'
#!/bin/sh
{ printf 'Hello Bob,\n\nsee you at noon.\n'; cat "$1"; } >"$1.new" && mv "$1.new" "$1"
SCRIPT
  chmod +x "$work/keep-mail" "$work/write-body"
}

mail_setup() {
  mail_files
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

# mail_body: the sent mail's body, after the first empty line (LF or CR LF).
mail_body() { sed '1,/^\r\?$/d' "$work/sent.mail"; }

# use_count <record>: that tagline's use count in the database.
use_count() { od -An -tu4 -j $((18 * $1 + 14)) -N4 "$work/tags/cookies.idx" | tr -d ' '; }

# skip <why>: the script ends as skipped (ctest's SKIP_RETURN_CODE), saying why.
skip() {
  echo "SKIP: $1"
  exit 77
}

# readme_shows <lines>: the README holds these lines one after another (indentation aside), so
# that the recipe a script runs is the one the README gives.
readme_shows() {
  local readme text
  readme=$'\n'"$(sed 's/^ *//' "$(dirname "${BASH_SOURCE[0]}")/../../../README.md")"$'\n'
  text="$(sed 's/^ *//' <<<"$1")"
  [[ "$readme" == *$'\n'"$text"$'\n'* ]] || fail "the README does not show the recipe: $1"
}

# in_mail_program <command>: runs the command in a new 80 x 25 pane in $work, with $work as
# $HOME and bin/quipster first on $PATH; the pane stays a minute after it.
in_mail_program() {
  rm -f "$work/sent.mail"
  new_session -d -s "$tmux_session" -x 80 -y 25 \
    "cd '$work' && HOME='$work' PATH='$work/bin':\"\$PATH\" $1; sleep 60"
  "${tmux[@]}" set -sg escape-time 0
}

# mail_sent <program>: waits up to 10 seconds for sent.mail, then ends the program's pane.
mail_sent() {
  for _ in $(seq 100); do [[ -f "$work/sent.mail" ]] && break; sleep 0.1; done
  [[ -f "$work/sent.mail" ]] || fail "$1: no mail sent"
  "${tmux[@]}" kill-session -t "$tmux_session" 2>/dev/null
  [[ -f "$work/sent.mail" ]]
}

# signature_is <body> <expected>: the body (ended by an x, so that command substitution keeps
# its last line ends) is what the function <expected> prints for one tagline of the database,
# that tagline's use count is 1 and nothing else in the database changed: its text as written,
# its .dta and .idx as a compile of that text and one pick of that tagline make them, no other
# file beside them. With the database's text gone (quipster fails), the body is what <expected>
# prints for no tagline, and no file appeared beside it.
signature_is() {
  local body="$1" expected="$2" record=-1 i name
  if [[ ! -f "$work/tags/cookies.txt" ]]; then
    [[ "$body" == "$("$expected" ""; echo x)" ]] ||
      fail "the body without a tagline: $(cat -A <<<"${body%x}")"
    [[ -z "$(ls -A "$work/tags")" ]] || fail "files beside the database: $(ls -A "$work/tags")"
    return
  fi
  for i in 1 2 3; do
    name="mail_tagline_$i"
    [[ "$body" == "$("$expected" "${!name}"; echo x)" ]] && record=$((i - 1))
  done
  if [[ $record -lt 0 ]]; then
    fail "not the text, \"-- \" and one tagline of the database: $(cat -A <<<"${body%x}")"
    return
  fi
  files_are "$work/tags" "cookies.dta cookies.idx cookies.txt"
  # The reference: the same text compiled, and one pick of it with its count put to that record.
  local reference="$work/reference"
  mkdir -p "$reference"
  mail_database_text >"$reference/cookies.txt"
  "$quipster" --print --database="$reference/cookies" </dev/null >/dev/null ||
    fail "the reference compile failed"
  cmp -s "$reference/cookies.txt" "$work/tags/cookies.txt" || fail "the database's text changed"
  cmp -s "$reference/cookies.dta" "$work/tags/cookies.dta" ||
    fail "cookies.dta is not the compile's"
  for i in 0 1 2; do
    [[ "$(od -An -tx1 -j $((18 * i)) -N14 "$reference/cookies.idx")" == \
      "$(od -An -tx1 -j $((18 * i)) -N14 "$work/tags/cookies.idx")" ]] ||
      fail "record $i of cookies.idx is not the compile's"
    [[ "$(use_count $i)" == $((i == record)) ]] ||
      fail "use count of record $i: $(use_count $i) after one mail with record $record"
  done
  [[ "$(stat -c %s "$reference/cookies.idx")" == "$(stat -c %s "$work/tags/cookies.idx")" ]] ||
    fail "cookies.idx is not the compile's size"
}
