#!/usr/bin/env bash
# Debian's fortunes in and out again: every data file of the `fortunes` package is imported into
# one new database (`--import`, the format found from the file), the database is exported as a
# fortune file (`--export`), strfile indexes it, and `fortune -m ''` reads every entry back through
# that index. Each entry of the package that fits (a line holding something, at most 100 lines
# once wrapped at 80 characters) comes back, converted, once and in order; nothing else does.
# The entries expected are worked out here on their own from the package's bytes, by the rules
# the README gives. Then the export is imported into a second new database, which takes every
# entry and converts nothing, and its own export is the same file.
# Usage: fortune_files_test.sh <path-to-quipster> [build-dir]
set -euo pipefail
quipster="$(realpath "$1")"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-fortunes.XXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

corpus=/usr/share/games/fortunes
fortune=/usr/games/fortune
if [[ ! -x /usr/bin/strfile || ! -x "$fortune" || ! -f "$corpus/fortunes" ]]; then
  if [[ "${CI:-}" == true ]]; then fail "fortune-mod and fortunes are not installed"; fi
  echo "SKIP: fortune-mod and fortunes are not installed (apt-get install fortune-mod fortunes)"
  exit 0
fi
files=()
while IFS= read -r f; do files+=("$f"); done < <(find "$corpus" -maxdepth 1 -type f ! -name '*.*' | sort)
((${#files[@]} > 10)) || fail "only ${#files[@]} data files in $corpus"

cd "$work"
added=0
for f in "${files[@]}"; do
  report="$("$quipster" --import="$f" --database=all </dev/null)" || fail "--import=$f failed"
  [[ "$report" == "Imported "*" (fortune format); skipped "* ]] || fail "$f: $report"
  n="${report#Imported }"
  added=$((added + ${n%% *}))
done
"$quipster" --export=all.fortune --database=all </dev/null || fail "--export failed"
strings="$(strfile all.fortune | sed -n 's/^There were \([0-9]*\) strings$/\1/p')"
[[ "$strings" == "$added" ]] || fail "strfile counts $strings entries, the imports added $added"
# (fortune -m ends with code 1 however many it found: only what it writes counts.)
"$fortune" -m '' "$work/all.fortune" >by-fortune 2>/dev/null || true

# The entries the package's files should give, worked out from their bytes.
python3 - expected "${files[@]}" <<'PY'
import re, sys

WIDTH = 80

def lead_of_split(line, cut):
    # Where a cut at `cut` would split a UTF-8 character: the character's lead byte, else None.
    if line[cut] & 0xC0 != 0x80:
        return None
    lead = cut
    while lead > 0 and cut - lead < 3 and line[lead] & 0xC0 == 0x80:
        lead -= 1
    first = line[lead]
    length = 4 if first >= 0xF0 else 3 if first >= 0xE0 else 2 if first >= 0xC0 else 1
    return lead if length > 1 and lead + length > cut and lead > 0 else None

def convert(raw):
    if b"\t" in raw:
        out = bytearray()
        for c in raw:
            if c == 9:
                out += b" " * (8 - len(out) % 8)
            else:
                out.append(c)
        raw = bytes(out)
    line = raw.rstrip(b" ")
    result = []
    while len(line) > WIDTH:
        cut = line.rfind(b" ", 0, WIDTH + 1)
        if cut <= 0 or len(line) - len(line.lstrip(b" ")) >= cut:
            lead = lead_of_split(line, WIDTH)
            cut = lead if lead is not None else WIDTH
            result.append(line[:cut])
            line = line[cut:]
        else:
            result.append(line[:cut].rstrip(b" "))
            line = line[cut:].lstrip(b" ")
    if line or not result:
        result.append(line)
    return result

seen = set()
with open(sys.argv[1], "wb") as out:
    for path in sys.argv[2:]:
        text = open(path, "rb").read().split(b"\x1a")[0]
        lines = re.split(b"\r\n|\r|\n", text)
        if text.endswith((b"\n", b"\r")):
            lines.pop()
        entries, entry, delimiters = [], [], 0
        for line in lines:
            if line == b"%":
                if entry or delimiters:
                    entries.append(entry)
                entry, delimiters = [], delimiters + 1
            else:
                entry.append(line)
        if entry:
            entries.append(entry)
        for raw in entries:
            converted = []
            for line in raw:
                converted += [b""] if line == b"\0" else convert(line)
            if not any(converted) or len(converted) > 100:
                continue
            key = tuple(converted)
            if key in seen:
                continue
            seen.add(key)
            for line in converted:
                out.write((b"% " if line == b"%" else line) + b"\n")
            out.write(b"%\n")
PY
expected_entries="$(grep -c '^%$' expected)"
((expected_entries > 10000)) || fail "only $expected_entries entries expected from the package"
cmp -s all.fortune expected ||
  fail "the export differs from the entries expected: $(cmp all.fortune expected 2>&1 | head -1)"
cmp -s by-fortune expected ||
  fail "fortune -m reads other entries back: $(cmp by-fortune expected 2>&1 | head -1)"
# A few random picks through strfile's index, each one of the entries.
for _ in 1 2 3 4 5; do
  "$fortune" "$work/all.fortune" >pick || fail "fortune failed"
  grep -qxF -- "$(head -1 pick)" expected || fail "fortune picked what is no entry: $(head -1 pick)"
done

# The export back in: every entry taken, nothing converted, and the same file out again.
report="$("$quipster" --import=all.fortune --database=again </dev/null)"
[[ "$report" == "Imported $added taglines (fortune format); skipped 0 duplicates, 0 too long, 0 empty; 0 lines wrapped, 0 with tabs expanded, "*" with trailing blanks dropped, "*" kept" ]] ||
  fail "the export imported again: $report"
"$quipster" --export=- --database=again </dev/null >again.fortune
cmp -s again.fortune all.fortune || fail "the second export differs from the first"
echo "fortunes: ${#files[@]} files, $added entries in and out again"
