#!/usr/bin/env bash
# End to end: the temporary copy of a message named with --message. It is made beside the
# message, not in the current directory, so a current directory the user may not write, or
# another user's Quipster.Tmp there, is in nobody's way; it is never left behind, whether the run
# tags the message or fails after the scan; and when it cannot be made, the error names the file
# and the cause. Permissions do not stop root, so under root the runs are made as "nobody".
# Usage: message_copy_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'chmod -R u+w "$scratch" 2>/dev/null; rm -rf "$scratch"' EXIT
chmod 755 "$scratch"
source "$(dirname "$0")/lib/fail.sh"

source "$(dirname "$0")/lib/unprivileged.sh"

draft=$'Hello Bob,\n\nsee you at noon.\n'
tagged="$draft|_| A copy kept private stays private."$'\n'
# The database: one tagline of one line, so the tagged draft is known.
mkdir "$scratch/tags"
printf 'A copy kept private stays private.\r\n' >"$scratch/tags/cookies.txt"
give "$scratch/tags"

# Each case, fields split at ";": name; the draft's last line (after its body); the current
# directory's mode; the draft directory's mode; a Quipster.Tmp of another's in the draft's directory (yes/no); extra options;
# exit code; the draft afterwards ("tagged" or "same"); a text standard error holds.
cases=(
  "tagged;;555;755;no;;0;tagged;"
  "no tagline fits;;755;755;no;--max-width=5;9;same;No tagline fits"
  "tagged already;|_| Old one.;755;755;no;;9;same;Tagline all ready installed"
  "insertion cancelled;||| \$;555;755;no;;0;same;Cancelling Tagline Insertion"
  "another's copy in a sticky directory;;555;1777;yes;;0;tagged;"
  "draft directory not writable;;755;555;no;;9;same;Error creating Message Template."
)

n=0
for entry in "${cases[@]}"; do
  IFS=';' read -r name last here_mode mode foreign options want_code want_draft want_err <<<"$entry"
  text="$draft${last:+$last$'\n'}"
  n=$((n + 1))
  fail_context="$name"
  here="$scratch/case$n/here" # the current directory
  mail="$scratch/case$n/mail" # the draft's directory
  mkdir -p "$here" "$mail"
  printf '%s' "$text" >"$mail/draft"
  chmod 600 "$mail/draft"
  if [[ "$foreign" == yes ]]; then
    # Root's file in a sticky directory is another user's to "nobody"; without root, a file of
    # the user's own that it may not read stands in for it.
    printf 'not yours\n' >"$mail/Quipster.Tmp"
    [[ $(id -u) -ne 0 ]] && chmod 000 "$mail/Quipster.Tmp"
    give "$mail/draft"
  else
    give "$mail"
  fi
  chmod "$mode" "$mail"
  give "$here"
  chmod "$here_mode" "$here"
  # Another's Quipster.Tmp is in the way where the design puts the copy: the current directory.
  [[ "$foreign" == yes ]] && here="$mail"
  before_mail="$(ls -A "$mail")"
  # shellcheck disable=SC2086
  (cd "$here" && timeout 30 "${as_user[@]}" "$quipster" /N --database="$scratch/tags/cookies" \
    --message="$mail/draft" $options </dev/null 2>"$scratch/case$n.err" >/dev/null)
  code=$?
  [[ $code -eq $want_code ]] || fail "exit code $code, not $want_code: $(cat "$scratch/case$n.err")"
  got="$(cat "$mail/draft"; echo x)"
  if [[ "$want_draft" == tagged ]]; then
    [[ "${got%x}" == "$tagged" ]] || fail "the draft not tagged: ${got%x}"
  else
    [[ "${got%x}" == "$text" ]] || fail "the draft changed: ${got%x}"
  fi
  [[ "$(stat -c %a "$mail/draft")" == 600 ]] || fail "the draft's mode: $(stat -c %a "$mail/draft")"
  [[ "$here" == "$mail" || -z "$(ls -A "$here")" ]] ||
    fail "left in the current directory: $(ls -A "$here")"
  [[ "$(ls -A "$mail")" == "$before_mail" ]] || fail "left beside the draft: $(ls -A "$mail")"
  if [[ "$foreign" == yes ]]; then
    chmod 644 "$mail/Quipster.Tmp"
    [[ "$(cat "$mail/Quipster.Tmp")" == "not yours" ]] || fail "another's Quipster.Tmp touched"
  fi
  if [[ -n "$want_err" ]]; then
    grep -qF -- "$want_err" "$scratch/case$n.err" || fail "standard error lacks: $want_err"
  fi
  if [[ "$name" == "draft directory not writable" ]]; then
    grep -qE -- "^$mail/[^:]*: Permission denied\$" "$scratch/case$n.err" ||
      fail "the error does not name the file and the cause: $(cat "$scratch/case$n.err")"
  fi
done

# The DOS-style /I keeps its copy Quipster.Tmp in the current directory, left there by a run that
# fails after the scan; a private message's copy is as private as the message.
fail_context="/I"
dos="$scratch/dos"
mkdir "$dos"
printf '%s|_| Old one.\n' "$draft" >"$dos/draft"
chmod 600 "$dos/draft"
cp "$scratch/tags/cookies.txt" "$dos/Test1.txt"
give "$dos"
(cd "$dos" && timeout 30 "${as_user[@]}" "$quipster" /N /Idraft </dev/null 2>"$scratch/dos.err" >/dev/null)
code=$?
[[ $code -eq 9 ]] || fail "exit code $code: $(cat "$scratch/dos.err")"
[[ -f "$dos/Quipster.Tmp" ]] || fail "no Quipster.Tmp in the current directory: $(cat "$scratch/dos.err")"
[[ "$(stat -c %a "$dos/Quipster.Tmp" 2>/dev/null)" == 600 ]] ||
  fail "Quipster.Tmp's mode: $(stat -c %a "$dos/Quipster.Tmp" 2>/dev/null)"
fail_context=""
finish "the copy of a --message draft is made beside it, private, and never left behind"
