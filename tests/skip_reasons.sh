#!/bin/sh
# Run by ctest after the tests (CTEST_CUSTOM_POST_TEST): says why each
# skipped test was skipped. ctest itself names them only; the reason given
# to GTEST_SKIP is in the test's output, kept in the log named here.
#
#   skip_reasons.sh LAST_TEST_LOG
log="$1"
[ -r "$log" ] || exit 0
awk '
  /:[0-9]+: Skipped$/ && !collecting { collecting = 1; reason = ""; next }
  collecting && /^\[  SKIPPED \] / {
    if (reason == "") reason = "(no reason given)"
    if (!count++) print "Why tests were skipped:"
    print "  " $4 ": " reason
    collecting = 0
    next
  }
  collecting && NF { reason = reason == "" ? $0 : reason " " $0 }
' "$log"
exit 0
