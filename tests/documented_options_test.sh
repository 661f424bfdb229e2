#!/usr/bin/env bash
# Every option that `kaldrex --help` prints, long and short, is described in
# the manual page and in the manual.
# Usage: documented_options_test.sh KALDREX MANUAL_PAGE MANUAL
set -u
kaldrex=$1
shift

help=$("$kaldrex" --help) || { echo "FAIL: kaldrex --help failed"; exit 1; }
# An option starts a word: "--printer=FILE", "-h,", "[--complete]", "--help |".
mapfile -t options < <(grep -oE '(^|[[:space:][|])--?[A-Za-z][A-Za-z-]*' <<<"$help" |
                       sed -E 's/^[[:space:][|]+//' | sort -u)
if [ ${#options[@]} -eq 0 ]; then
  echo "FAIL: no options found in kaldrex --help"
  exit 1
fi

failures=0
for document in "$@"; do
  # roff writes a dash as \- and may put font changes such as \fB next to it.
  text=$(sed -e 's/\\-/-/g' -e 's/\\f[BIRP]//g' "$document") || { echo "FAIL: cannot read $document"; exit 1; }
  for option in "${options[@]}"; do
    if ! grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|\$)" <<<"$text"; then
      echo "FAIL: $option is in kaldrex --help but not in $document"
      failures=$((failures + 1))
    fi
  done
done
exit $((failures > 0))
