#!/bin/sh
# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): says why each
# skipped test was skipped. ctest itself names them only; the tests note
# their reasons in SKIP_LOG (see tests/support/test_main.cpp), which ctest
# empties before the tests run.
#
#   skip_reasons.sh SKIP_LOG
log="$1"
if [ -s "$log" ]; then
  echo "Why tests were skipped:"
  sort "$log" | sed 's/^/  /'
fi
exit 0
