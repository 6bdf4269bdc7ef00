#!/usr/bin/env bash
# The bash completion of the Linux options (packaging/bash-completion/quipster) against the real
# program: "--" offers every option `quipster --help` lists, no more; an option that takes a
# value is offered with "=" and completes its value, after "=" (split there or not) and as the
# next argument; file names where the value is a path.
# Usage: bash_completion_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
completion="$(realpath "$(dirname "$0")/../../packaging/bash-completion/quipster")"
source "$(dirname "$0")/lib/fail.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch cookies.txt cookies.idx notes.md

# The options as the help lists them, read here without the completion's own parsing: each
# "--name" at the start of a help line, with "=" when a value follows.
help_options="$("$quipster" --help | sed -n -E 's/^[[:space:]]+(--[[:alnum:]-]+)(=?).*/\1\2/p' | sort)"
[[ -n "$help_options" ]] || fail "the help lists no Linux option"

# complete_words <COMP_WORDBREAKS> <word>...: the replies, sorted, one a line, for the last word,
# as bash would ask for them with those word breaks.
complete_words() {
  env -i PATH="$(dirname "$quipster"):/usr/bin:/bin" bash --norc --noprofile -c '
    breaks="$1"; shift
    source "$0"
    COMP_WORDBREAKS="$breaks"
    COMP_WORDS=("$@")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    _quipster
    printf "%s\n" "${COMPREPLY[@]}" | sort
  ' "$completion" "$1" "$(basename "$quipster")" "${@:2}" 2>&1
}

got="$(complete_words $' \t\n"'"'"'><=;|&(:' --)"
[[ "$got" == "$help_options" ]] ||
  fail "'--' offers:"$'\n'"$got"$'\n'"the help lists:"$'\n'"$help_options"

# Cases: word breaks (with or without "="), the words, the replies (one a line).
with_eq=$' \t\n"'"'"'><=;|&(:'
without_eq=$' \t\n"'"'"'><;|&(:'
cases=(
  "with_eq|--form|--format="
  "with_eq|--format = |fortune lines quipster"
  "with_eq|--format = f|fortune"
  "without_eq|--format=l|--format=lines"
  "without_eq|--format=|--format=fortune --format=lines --format=quipster"
  "with_eq|--format q|quipster"
  "with_eq|--database = cook|cookies.idx cookies.txt"
  "without_eq|--database=no|--database=notes.md"
  "with_eq|--import no|notes.md"
  "with_eq|--max-lines = |"
  "with_eq|--print --ver|--version"
  "with_eq|--least|--least-used"
  "with_eq|--bogus|"
  "with_eq|no|notes.md"
)
for case in "${cases[@]}"; do
  IFS='|' read -r breaks words want <<<"$case"
  [[ "$breaks" == with_eq ]] && breaks="$with_eq" || breaks="$without_eq"
  # The words as typed: blanks separate them; a lone "=" and a last empty word are kept.
  read -r -a typed <<<"$words"
  [[ "$words" == *" " ]] && typed+=("")
  got="$(complete_words "$breaks" "${typed[@]}" | paste -sd' ')"
  want="$(tr ' ' '\n' <<<"$want" | sort | paste -sd' ')"
  [[ "$got" == "$want" ]] || fail "'$words': got '$got', want '$want'"
done

finish "bash completion of the Linux options"
