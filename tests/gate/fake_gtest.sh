#!/bin/sh
# A stand-in for a GoogleTest program: ends its run the way the named case says.
#   fake_gtest.sh case [arguments the gate reads...]
started() {
  printf '[==========] Running 3 tests from 1 test suite.\n[----------] 3 tests from Suite\n'
  printf '[ RUN      ] Suite.first\n[       OK ] Suite.first (0 ms)\n[ RUN      ] Suite.second\n'
}
passed() { printf '[==========] %s from 1 test suite ran. (2 ms total)\n[  PASSED  ] %s.\n' "$1" "$1"; }
# The rest of a run that started(): the second test ends the way $1 says, a third passes.
finished() {
  printf '%s Suite.second (0 ms)\n[ RUN      ] Suite.third\n[       OK ] Suite.third (0 ms)\n' "$1"
}
round() {
  printf '\nRepeating all tests (iteration %s) . . .\n\n' "$1"
  started
  finished '[       OK ]'
  passed "3 tests"
}
case $1 in
  passed) passed "3 tests" ;;
  one-passed) passed "1 test" ;;
  passed-then-crash) passed "3 tests"; kill -SEGV $$ ;;
  passed-then-exit-1) passed "3 tests"; exit 1 ;;
  no-output) ;;
  zero-tests) passed "0 tests" ;;
  passed-and-failed) passed "2 tests"; printf '[  FAILED  ] 1 test, listed below:\n' ;;
  passed-and-skipped)
    started
    finished '[  SKIPPED ]'
    passed "2 tests"
    printf '[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] Suite.second\n' ;;
  passed-with-windows-line-ends) passed "3 tests" | sed 's/$/\r/' ;;
  # The second test prints the passing text itself, or a copy of the program it starts
  # prints its own run, and the second test ends the program or lets it go on.
  passing-text-then-exit-0) started; printf 'note: [  PASSED  ] 3 tests.\n' ;;
  passing-line-then-exit-0) started; passed "3 tests" ;;
  # The passing text outside every test, not at a line's start; a verdict, then a new run.
  passing-text-outside-tests-then-exit-0)
    started
    finished '[       OK ]'
    printf 'note: [  PASSED  ] 3 tests.\n' ;;
  verdict-then-a-run-starts-then-exit-0) passed "3 tests"; printf '[==========] Running 3 tests from 1 test suite.\n' ;;
  passing-line-more-tests-then-exit-0) started; passed "3 tests"; printf '[       OK ] Suite.second (0 ms)\n[ RUN      ] Suite.third\n' ;;
  a-test-runs-a-copy)
    started
    printf '[==========] Running 1 test from 1 test suite.\n[ RUN      ] Copy.side\n[       OK ] Copy.side (0 ms)\n'
    passed "1 test"
    finished '[       OK ]'
    passed "3 tests" ;;
  two-rounds) round 1; round 2 ;;
  second-round-exits-0) round 1; printf '\nRepeating all tests (iteration 2) . . .\n\n'; started ;;
  *) echo "fake_gtest.sh: unknown case $1" >&2; exit 2 ;;
esac
exit 0
