#!/usr/bin/env bash
# Runs one GoogleTest program and passes only when it exits with 0 and its output ends
# with GoogleTest's verdict that one or more tests passed, one such verdict per round,
# and no test failed. Under Wine a process that dies of a stack overflow can still exit
# with 0, and one that crashes after its verdict (a static destructor, a worker thread)
# prints the verdict and exits non-zero: either alone is no pass. Nor is a passing text
# that a test printed itself before it ended the program with exit 0, nor the first
# round's verdict when a later round ended so: a verdict is GoogleTest's line from its
# start, there is one for each round, and the last one is the last of GoogleTest's lines.
#   gtest-gate.sh program [arguments...]    (the program may be an emulator and its program)
set -u

# The rounds: --gtest_repeat=K, the last one given, or else GTEST_REPEAT in the
# environment, in any spelling, as a Windows program reads it.
rounds=1
repeat_variables=0
for name in $(compgen -e); do
  if [ "${name^^}" = GTEST_REPEAT ]; then
    rounds=${!name}
    repeat_variables=$((repeat_variables + 1))
  fi
done
if [ "$repeat_variables" -gt 1 ]; then
  echo "gtest-gate: GTEST_REPEAT is set in more than one spelling" >&2
  exit 1
fi
for argument in "$@"; do
  case $argument in
    --gtest_repeat=*) rounds=${argument#--gtest_repeat=} ;;
    --gtest_flagfile=*)
      echo "gtest-gate: a flag file may repeat the tests unseen; give the flags as arguments" >&2
      exit 1
      ;;
  esac
done
if ! [[ $rounds =~ ^[0-9]{1,9}$ ]] || [ $((10#$rounds)) -lt 1 ]; then
  echo "gtest-gate: the tests must run a known number of rounds, one or more, not '$rounds'" >&2
  exit 1
fi
rounds=$((10#$rounds))

output=$(mktemp) || exit 1
trap 'rm -f "$output"' EXIT

"$@" 2>&1 | tee "$output"
code=${PIPESTATUS[0]}

if [ "$code" -ne 0 ]; then
  echo "gtest-gate: the program exited with code $code" >&2
  exit 1
fi
if grep -q '\[  FAILED  \]' "$output"; then
  echo "gtest-gate: the program reported failed tests" >&2
  exit 1
fi
# GoogleTest's own lines start with a bracketed tag ([ RUN      ], [       OK ], ...);
# only the list of skipped tests may follow the verdict. A Windows program ends its
# lines with CR LF.
tagged=$(tr -d '\r' <"$output" | grep -E '^\[[^]]{10}\]' | grep -v '^\[  SKIPPED \]')
verdicts=$(grep '^\[  PASSED  \]' <<<"$tagged")
passed='^\[  PASSED  \] [1-9][0-9]* tests?\.$'
if [ -z "$verdicts" ]; then
  echo "gtest-gate: no verdict of one or more passed tests" >&2
  exit 1
fi
if grep -Evq "$passed" <<<"$verdicts"; then
  echo "gtest-gate: a verdict of no passed tests" >&2
  exit 1
fi
count=$(wc -l <<<"$verdicts")
if [ "$count" -ne "$rounds" ]; then
  echo "gtest-gate: $count verdict(s) for $rounds round(s)" >&2
  exit 1
fi
if ! tail -n 1 <<<"$tagged" | grep -Eq "$passed"; then
  echo "gtest-gate: the tests went on after the verdict" >&2
  exit 1
fi
