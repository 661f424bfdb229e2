#!/usr/bin/env bash
# The bash completion of kaldrex: options, files after --printer in both
# forms, and only directories for the directory to catalogue.
set -u
source "$1"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/sheets" "$dir/with space" && touch "$dir/sales.prn" "$dir/sheets/a.wk1"
cd "$dir" || exit 1

failures=0
expect() {  # expect "reply reply ..." word...
  local wanted=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _kaldrex 2>/dev/null
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | paste -sd '|')
  if [[ $got != "$wanted" ]]; then
    echo "FAIL: ${COMP_WORDS[*]}: got '$got', wanted '$wanted'"
    failures=$((failures + 1))
  fi
}

expect "sheets|with space" kaldrex ""
expect "sheets" kaldrex --update s
expect "--update" kaldrex --up
expect "--complete" kaldrex --c
expect "sales.prn|sheets|with space" kaldrex --printer ""  # a file, or a directory to look into
expect "sales.prn|sheets" kaldrex --printer s
expect "sales.prn|sheets|with space" kaldrex --printer = ""
expect "sales.prn" kaldrex --printer = sa
expect "--printer=sales.prn" kaldrex --printer=sa
expect "--export" kaldrex --exp
expect "--recursive|--report" kaldrex --re
expect "csv|jsonl" kaldrex --export ""
expect "jsonl" kaldrex --export j
expect "csv" kaldrex --export = c
expect "--export=csv|--export=jsonl" kaldrex --export=
expect "sheets" kaldrex --export csv -r s
expect "" kaldrex -- -
expect "sheets" kaldrex -- sh
[[ $(complete -p kaldrex) == "complete -F _kaldrex kaldrex" ]] || { echo "FAIL: not registered"; failures=$((failures + 1)); }
exit $((failures > 0))
