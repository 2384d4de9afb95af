#!/usr/bin/env bash
# Runs one GoogleTest program and passes only when it exits with 0 and its output ends
# with GoogleTest's verdict that one or more tests passed, one such verdict per round,
# and no test failed. Under Wine a process that dies of a stack overflow can still exit
# with 0, and one that crashes after its verdict (a static destructor, a worker thread)
# prints the verdict and exits non-zero: either alone is no pass. Nor is a passing text
# that a test printed itself before it ended the program with exit 0, nor the first
# round's verdict when a later round ended so: a verdict is GoogleTest's line from its
# start, outside every test, there is one for each round, and the last one ends the run.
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
# GoogleTest's own lines start with a tag in brackets, "[ RUN      ] name" opens a test and
# "[       OK ] name" (or FAILED, SKIPPED) closes it. A test's own output, between the two,
# may hold another GoogleTest program's whole run (a copy of the program started as a
# second process): only the verdicts outside every test are this program's. After the
# last one only the list of skipped tests may follow. A Windows program ends its lines
# with CR LF.
read -r verdicts empty_verdicts open_tests ends_with_verdict < <(tr -d '\r' <"$output" | awk '
  function name(line) {
    line = substr(line, 14)
    sub(/ \([0-9]+ ms\)$/, "", line)
    return line
  }
  substr($0, 1, 1) != "[" || substr($0, 12, 1) != "]" { next }
  /^\[ RUN      \] / {
    if (depth == 0) last = "test"
    running[++depth] = name($0)
    next
  }
  /^\[       OK \] |^\[  FAILED  \] |^\[  SKIPPED \] / {
    if (depth > 0 && running[depth] == name($0)) {
      depth--
      next
    }
    if (depth == 0 && /^\[  SKIPPED \] /) next
  }
  depth > 0 { next }
  /^\[  PASSED  \] / {
    verdicts++
    if ($0 !~ /^\[  PASSED  \] [1-9][0-9]* tests?\.$/) empty++
    last = "verdict"
    next
  }
  { last = "other" }
  END { print verdicts + 0, empty + 0, depth + 0, (last == "verdict") ? 1 : 0 }')
if [ "$open_tests" -ne 0 ]; then
  echo "gtest-gate: the program ended inside a test" >&2
  exit 1
fi
if [ "$verdicts" -eq 0 ]; then
  echo "gtest-gate: no verdict of one or more passed tests" >&2
  exit 1
fi
if [ "$empty_verdicts" -ne 0 ]; then
  echo "gtest-gate: a verdict of no passed tests" >&2
  exit 1
fi
if [ "$verdicts" -ne "$rounds" ]; then
  echo "gtest-gate: $verdicts verdict(s) for $rounds round(s)" >&2
  exit 1
fi
if [ "$ends_with_verdict" -ne 1 ]; then
  echo "gtest-gate: the tests went on after the verdict" >&2
  exit 1
fi
