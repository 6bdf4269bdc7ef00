#!/usr/bin/env bash
# End to end: a database grown in the real vim while mutt signs with quipster --print. The use
# counts of the taglines vim left as they were survive the compile of the edited text; then an
# over-long line saved in vim leaves the compiled taglines signing the mail (exit 0, the error on
# standard error in one line, naming the line), until the text is mended.
# Usage: edit_in_vim_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/tmux_session.sh"
source "$(dirname "$0")/lib/mail_program.sh"
scratch_directory quipster-vim
use_tmux_server "quipster-vim-$$"
command -v vim >/dev/null || { fail "vim is not installed"; finish x; }
command -v mutt >/dev/null || { fail "mutt is not installed (.ci/run installs it)"; finish x; }

mail_setup
database="$work/tags/cookies"
print() { HOME="$work" "$quipster" --print --database=~/tags/cookies 2>"$work/stderr"; }
counts() { for r in "$@"; do printf '%s ' "$(use_count "$r")"; done; }

for _ in $(seq 12); do print >/dev/null || fail "a print failed: $(cat "$work/stderr")"; done
before="$(counts 0 1 2)"
read -r c0 c1 c2 <<<"$before"
[[ $((c0 + c1 + c2)) == 12 ]] || fail "the counts before the edit: $before"

# vim (ex mode, as a script drives it; the file keeps its CR LF ends): a new tagline at the top,
# the second tagline reworded, the first moved to the end.
sleep 0.01
vim -N -u NONE -i NONE -es "$database.txt" <<'VIM' || fail "vim failed"
set fileformat=dos
1,3m$
$d
5put =''
0put ='Grown in vim.'
1put =''
/My signature/s/patience/temper/
wq
VIM
expected_text=$'Grown in vim.\r\n\r\nMy signature is shorter than my temper.\r\n\r\nThree lines:\r\nthe second says little,\r\nthe third ends here.\r\n\r\nMail is faster than a pigeon,\r\nbut the pigeon never bounces.\r\n'
[[ "$(cat "$database.txt")" == "${expected_text%$'\n'}" ]] ||
  fail "vim's edit is not the one meant: $(od -c "$database.txt" | head -20)"

print >/dev/null || fail "the print after the edit failed: $(cat "$work/stderr")"
[[ ! -s "$work/stderr" ]] || fail "the print after the edit wrote: $(cat "$work/stderr")"
after="$(counts 0 1 2 3)"
read -r n0 n1 n2 n3 <<<"$after"
# Grown (new) 0, reworded 0, the three-line one kept c2, the pigeon one kept c0; plus the print.
[[ $((n0 + n1 + n2 + n3)) == $((c0 + c2 + 1)) && $n2 -ge $c2 && $n3 -ge $c0 && $n0 -le 1 &&
  $n1 -le 1 ]] || fail "the counts after the edit: $after (before: $before)"

# An over-long line saved in vim: mutt still signs with a compiled tagline.
sleep 0.01
vim -N -u NONE -i NONE -es "$database.txt" <<'VIM' || fail "vim failed"
set fileformat=dos
2put =repeat('x', 81)
wq
VIM
cat >>"$work/muttrc" <<SETTINGS
set signature="$quipster --print --database=~/tags/cookies 2>$work/mutt-stderr|"
set editor="$work/write-body"
SETTINGS
compose_and_send mutt
body="$(mail_body)"
signature="${body#*$'\n-- \n'}"
found=0
for tagline in "Grown in vim." "My signature is shorter than my temper." "$mail_tagline_1" \
  "$mail_tagline_3"; do
  [[ "$signature" == "$tagline" ]] && found=1
done
[[ $found == 1 ]] || fail "the mail is not signed with a compiled tagline: $body"
# The file as the run names its files (relative to mutt's directory, or whole).
note="quipster: Error in Source (Text) File - Line too long: *tags/cookies.txt, line 3 (81 bytes; a line holds 80); the last compiled taglines are used"
[[ "$(cat "$work/mutt-stderr")" == $note ]] ||
  fail "the note on standard error: $(cat "$work/mutt-stderr")"
print >/dev/null
[[ $? == 0 && "$(cat "$work/stderr")" == $note ]] ||
  fail "a second print does not say it again: $(cat "$work/stderr")"

# Mended in vim: compiled again, the note gone, the counts of the unchanged taglines kept.
total_before="$(counts 0 1 2 3)"
sleep 0.01
vim -N -u NONE -i NONE -es "$database.txt" <<'VIM' || fail "vim failed"
set fileformat=dos
3d
wq
VIM
print >/dev/null || fail "the print after mending failed: $(cat "$work/stderr")"
[[ ! -s "$work/stderr" ]] || fail "the print after mending wrote: $(cat "$work/stderr")"
read -r t0 t1 t2 t3 <<<"$total_before"
read -r m0 m1 m2 m3 <<<"$(counts 0 1 2 3)"
[[ $((m0 + m1 + m2 + m3)) == $((t0 + t1 + t2 + t3 + 1)) ]] ||
  fail "the counts after mending: $m0 $m1 $m2 $m3 (before: $total_before)"
finish "use counts kept over vim's edits, and --print signing while the text has an error"
