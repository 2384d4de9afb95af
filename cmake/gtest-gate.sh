#!/usr/bin/env bash
# Runs one GoogleTest program and passes only when it exits with 0 and its output says
# that one or more tests passed and none failed. Under Wine a process that dies of a stack
# overflow can still exit with 0, and one that crashes after its verdict (a static
# destructor, a worker thread) prints the verdict and exits non-zero: either alone is no pass.
#   gtest-gate.sh program [arguments...]    (the program may be an emulator and its program)
set -u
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
if ! grep -Eq '\[  PASSED  \] [1-9][0-9]* tests?\.' "$output"; then
  echo "gtest-gate: no verdict of one or more passed tests" >&2
  exit 1
fi
