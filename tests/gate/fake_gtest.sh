#!/bin/sh
# A stand-in for a GoogleTest program: ends its run the way the named case says.
#   fake_gtest.sh case
passed() { printf '[==========] %s from 1 test suite ran. (2 ms total)\n[  PASSED  ] %s.\n' "$1" "$1"; }
case $1 in
  passed) passed "3 tests" ;;
  one-passed) passed "1 test" ;;
  passed-then-crash) passed "3 tests"; kill -SEGV $$ ;;
  passed-then-exit-1) passed "3 tests"; exit 1 ;;
  no-output) ;;
  zero-tests) passed "0 tests" ;;
  passed-and-failed) passed "2 tests"; printf '[  FAILED  ] 1 test, listed below:\n' ;;
  passed-unless-writing-references)
    if [ -n "${Q7_WRITE_PAGE_REFERENCES:-}" ]; then
      echo "the test would rewrite the page's references"
      exit 1
    fi
    passed "3 tests" ;;
  *) echo "fake_gtest.sh: unknown case $1" >&2; exit 2 ;;
esac
exit 0
