#!/usr/bin/env bash
# The Debian package made from the build directory by CPack: it holds the program, its manual,
# the bash completion and the compiled sample database, and nothing else; the manual describes
# every Linux option the help lists; the program unpacked from it answers --version and puts out
# a tagline of the unpacked sample with --print without compiling it or writing a new file.
# Usage: package_test.sh <path-to-quipster> <build-dir>
set -uo pipefail
quipster="$(realpath "$1")"
build="$(realpath "$2")"
source "$(dirname "$0")/lib/fail.sh"
for tool in dpkg-deb cpack; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed, so no package can be made or looked into"
    exit 0
  fi
done
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack failed"; finish "the package"; }
deb="$(ls "$work"/out/quipster_*.deb)"

# The files it holds.
want_files="./usr/bin/quipster
./usr/share/bash-completion/completions/quipster
./usr/share/doc/quipster/examples/GOLDED.MSG
./usr/share/doc/quipster/examples/Test1.dta
./usr/share/doc/quipster/examples/Test1.idx
./usr/share/doc/quipster/examples/Test1.txt
./usr/share/man/man1/quipster.1"
got_files="$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sort)"
[[ "$got_files" == "$want_files" ]] || fail "the package holds:"$'\n'"$got_files"
[[ "$(dpkg-deb -f "$deb" Package Version)" == $'Package: quipster\nVersion: 1.04' ]] ||
  fail "control fields: $(dpkg-deb -f "$deb" Package Version)"
dpkg-deb -c "$deb" | grep_quiet '^-rwxr-xr-x root/root .* ./usr/bin/quipster$' ||
  fail "the program is not root's and executable: $(dpkg-deb -c "$deb" | grep bin/quipster)"

root="$work/root"
dpkg-deb -x "$deb" "$root"
cmp -s "$root/usr/share/doc/quipster/examples/Test1.txt" \
  "$(dirname "$0")/../../samples/Test1.txt" || fail "the sample's source text differs from samples/"

# The manual describes every Linux option of the help (written \- in the man page).
man_page="$root/usr/share/man/man1/quipster.1"
for option in $("$quipster" --help | sed -n -E 's/^[[:space:]]+(--[[:alnum:]-]+).*/\1/p'); do
  grep -qF -- "${option//-/\\-}" "$man_page" || fail "quipster.1 does not describe $option"
done

# The unpacked program and sample: nothing compiled, nothing new beside the sample.
program="$root/usr/bin/quipster"
[[ "$("$program" --version)" == "quipster 1.04" ]] || fail "--version: $("$program" --version)"
examples="$root/usr/share/doc/quipster/examples"
before="$(cd "$examples" && ls -A && stat -c "%n %y %s" Test1.txt Test1.dta)"
tagline="$("$program" --print --database="$examples/Test1" 2>"$work/print.err" </dev/null)"
code=$?
[[ $code -eq 0 && -n "$tagline" ]] || fail "--print on the sample: code $code, $(cat "$work/print.err")"
grep -qxF -- "$(head -n 1 <<<"$tagline")" <(tr -d '\r' <"$examples/Test1.txt") ||
  fail "--print: '$tagline' is not in the sample"
[[ "$(cd "$examples" && ls -A && stat -c "%n %y %s" Test1.txt Test1.dta)" == "$before" ]] ||
  fail "--print compiled the sample or wrote beside it"

finish "the Debian package"
