#!/usr/bin/env bash
# End to end: --help and --version are answered before anything else on the command line is
# looked at: an unknown option, a bad value, an option given twice, a path that cannot be named
# or a current directory that is gone. The first of the two given is answered; --help with a
# value is an option like any other, and refused.
# Usage: help_version_test.sh <path-to-quipster> [build-dir]
set -uo pipefail
quipster="$(realpath "$1")"
source "$(dirname "$0")/lib/fail.sh"
work="$(mktemp -d "${TMPDIR:-/tmp}/quipster-answers.XXXXXX")"
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

usage_line="Usage: quipster [options] [database]"
version_line="quipster 1.04"

# Each case: the answer expected ("help", "version" or "refused") and the arguments.
cases=(
  "help|--help --bogus"
  "help|--bogus --help"
  "version|--version --database="
  "version|--database= --version"
  "version|/N --max-lines=0 --version"
  "help|--help --help"
  "help|--message --help"
  "help|--help --message=a\\b"
  "help|--database=c\\d /N --help"
  "help|/Fx.txt --help"
  "help|--help --version"
  "version|--version --help"
  "version|--version --print /N"
  "refused|--help=yes"
  "refused|--version=1 --bogus"
)
for entry in "${cases[@]}"; do
  want="${entry%%|*}"
  read -r -a args <<<"${entry#*|}"
  fail_context="${entry#*|}"
  timeout 30 "$quipster" "${args[@]}" </dev/null >out 2>err
  code=$?
  case "$want" in
    help)
      [[ $code -eq 0 && "$(head -1 out)" == "$usage_line" && ! -s err ]] ||
        fail "wanted the usage: exit $code, $(head -1 out), $(head -2 err)"
      ;;
    version)
      [[ $code -eq 0 && "$(cat out)" == "$version_line" && ! -s err ]] ||
        fail "wanted the version: exit $code, $(head -1 out), $(head -2 err)"
      ;;
    refused)
      [[ $code -eq 9 && ! -s out ]] && grep -qxF "Argument: ${args[0]}" err ||
        fail "wanted the syntax error: exit $code, $(head -1 out), $(cat err)"
      ;;
  esac
done
fail_context=""

# A current directory that has been removed cannot be read, which ends any other run with
# exit code 1; the answers need none.
mkdir gone
for option in --help --version; do
  (cd gone && rmdir "$work/gone" && exec timeout 30 "$quipster" "$option" --bogus) \
    </dev/null >out 2>err
  code=$?
  [[ $code -eq 0 && -s out && ! -s err ]] ||
    fail "$option in a removed directory: exit $code, $(cat err)"
  mkdir gone
done

finish "--help and --version answered first"
