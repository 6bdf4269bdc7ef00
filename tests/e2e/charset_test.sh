#!/usr/bin/env bash
# End to end: the character set of the text that leaves for Linux programs, under a UTF-8 locale
# and the C locale, with the real (statically linked) binary. A code page 437 tagline goes out of
# --print and --export as UTF-8 in a UTF-8 locale and as its stored bytes in the C locale; a
# UTF-8 database goes out as it is; --charset decides instead. A line too long names its line
# and length on standard error, also after the last screen of a run without a terminal.
# Usage: charset_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
source "$(dirname "$0")/lib/fail.sh"
cd "$scratch" || exit 1
unset LANG LANGUAGE LC_CTYPE

hex() { od -An -tx1 | tr -d ' \n'; }

# One tagline each: --print's answer does not depend on the pick.
printf 'Caf\x82 au lait \xc4\xc4\r\n' >dos.txt
printf 'Caf\xc3\xa9 \xe2\x80\x94 dash\n' >utf.txt
printf 'Plain words.\n' >plain.txt
cases=(
  # locale  database  option             expected bytes of --print (printf format)
  "C.UTF-8|dos||Caf\xc3\xa9 au lait \xe2\x94\x80\xe2\x94\x80\n"
  "C|dos||Caf\x82 au lait \xc4\xc4\n"
  "C.UTF-8|utf||Caf\xc3\xa9 \xe2\x80\x94 dash\n"
  "C|utf||Caf\xc3\xa9 \xe2\x80\x94 dash\n"
  "C.UTF-8|plain||Plain words.\n"
  "C.UTF-8|utf|--charset=cp437|Caf\xe2\x94\x9c\xe2\x8c\x90 \xce\x93\xc3\x87\xc3\xb6 dash\n"
  "C.UTF-8|dos|--charset=utf-8|Caf\x82 au lait \xc4\xc4\n"
  "C|utf|--charset=cp437|Caf\xc3\xa9 \xe2\x80\x94 dash\n"
)
for c in "${cases[@]}"; do
  IFS='|' read -r locale database option want <<<"$c"
  args=(--print "--database=$database")
  [[ -n "$option" ]] && args+=("$option")
  got="$(LC_ALL=$locale timeout 30 "$quipster" "${args[@]}" </dev/null 2>err | hex)" ||
    fail "$c: exit code $?: $(cat err)"
  [[ "$got" == "$(printf "$want" | hex)" ]] || fail "$c: --print wrote $got"
  # The export of the one-tagline database says the same, with its "%" line.
  got="$(LC_ALL=$locale timeout 30 "$quipster" --export=- "--database=$database" ${option:+"$option"} \
    </dev/null 2>err | hex)" || fail "$c: --export: exit code $?: $(cat err)"
  [[ "$got" == "$(printf "$want%%\n" | hex)" ]] || fail "$c: --export wrote $got"
done

# A database of UTF-8 lines and one code page 437 line is a code page 437 database: the export
# converts every line, the UTF-8 ones too (their bytes read as code page 437).
printf 'Caf\xc3\xa9\n\nna\x8bve\n' >mixed.txt
got="$(LC_ALL=C.UTF-8 timeout 30 "$quipster" --export=- --database=mixed </dev/null 2>err | hex)" ||
  fail "mixed --export: exit code $?: $(cat err)"
[[ "$got" == "$(printf 'Caf\xe2\x94\x9c\xe2\x8c\x90\n%%\nna\xc3\xafve\n%%\n' | hex)" ]] ||
  fail "mixed --export wrote $got"
# An unknown set is refused before anything is read.
LC_ALL=C.UTF-8 timeout 30 "$quipster" --print --database=utf --charset=latin1 </dev/null \
  >/dev/null 2>err && fail "--charset=latin1 without --import was taken"
grep -q -- "--charset=latin1" err || fail "the refusal said: $(cat err)"

# A byte order mark begins a source text and an imported file, and is in no tagline; the source
# text written anew by the import keeps it.
printf '\xef\xbb\xbfMarked.\n' >bom.txt
printf '\xef\xbb\xbfFrom the file.\n%%\n' >bom.fortune
got="$(LC_ALL=C.UTF-8 timeout 30 "$quipster" --print --database=bom </dev/null 2>err | hex)" ||
  fail "--print of a marked text: exit code $?: $(cat err)"
[[ "$got" == "$(printf 'Marked.\n' | hex)" ]] || fail "--print of a marked text wrote $got"
LC_ALL=C.UTF-8 timeout 30 "$quipster" --import=bom.fortune --database=bom </dev/null >/dev/null 2>err ||
  fail "--import of a marked file: exit code $?: $(cat err)"
[[ "$(hex <bom.txt)" == "$(printf '\xef\xbb\xbfMarked.\n\nFrom the file.\n\n' | hex)" ]] ||
  fail "the source text after the import: $(hex <bom.txt)"

# Line too long: 80 characters in 82 bytes.
long="$(printf '\xc3\xa9t\xc3\xa9 %076d' 0)"
printf 'Short.\n\n%s\n' "$long" >Test1.txt
for locale in C C.UTF-8; do
  LC_ALL=$locale timeout 30 "$quipster" --print </dev/null >/dev/null 2>err && fail "--print took it"
  [[ "$(cat err)" == "quipster: Error in Source (Text) File - Line too long: $scratch/Test1.txt, line 3 (82 bytes; a line holds 80)" ]] ||
    fail "--print said: $(cat err)"
  printf 'Hi.\r\n' >GOLDED.MSG
  LC_ALL=$locale timeout 30 "$quipster" /N </dev/null >/dev/null 2>err && fail "/N took it"
  grep -q "^Error in Source (Text) File - Line too long\.$" err || fail "the last screen: $(cat err)"
  [[ "$(tail -1 err)" == "quipster: Error in Source (Text) File - Line too long: $scratch/Test1.txt, line 3 (82 bytes; a line holds 80)" ]] ||
    fail "the last line of /N: $(tail -1 err)"
done

finish "character sets"
