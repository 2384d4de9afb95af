#!/usr/bin/env bash
# Runs fake GoogleTest programs through the test gate as CTest runs it (a small CTest
# project that includes cmake/Testing.cmake) and checks each verdict.
#   gate_cases.sh source-root [crashing Windows program and its emulator...]
set -u
root=$1
shift
here=$root/tests/gate
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# name, then the verdict CTest must give, the command, and the environment CTest runs in.
fake="/bin/sh $here/fake_gtest.sh"
cases=(
  "passed and exit 0|pass|$fake passed"
  "one test passed and exit 0|pass|$fake one-passed"
  "passed with Windows line ends|pass|$fake passed-with-windows-line-ends"
  "passed, then the list of skipped tests|pass|$fake passed-and-skipped"
  "passed then a crash|fail|$fake passed-then-crash"
  "passed then exit 1|fail|$fake passed-then-exit-1"
  "no output and exit 0|fail|$fake no-output"
  "0 tests and exit 0|fail|$fake zero-tests"
  "a failed test and exit 0|fail|$fake passed-and-failed"
  "a test prints the passing text, then exit 0|fail|$fake passing-text-then-exit-0"
  "a test prints the passing line, then exit 0|fail|$fake passing-line-then-exit-0"
  "a test prints the passing line, more tests run, then exit 0|fail|$fake passing-line-more-tests-then-exit-0"
  "the passing text outside every test, not at the line's start, then exit 0|fail|$fake passing-text-outside-tests-then-exit-0"
  "the verdict, then a new run starts, then exit 0|fail|$fake verdict-then-a-run-starts-then-exit-0"
  "a test starts a copy of the program, whose run ends in its own verdict|pass|$fake a-test-runs-a-copy"
  "two rounds, each with its verdict|pass|$fake two-rounds --gtest_repeat=2"
  "the second round ends with exit 0 before its verdict|fail|$fake second-round-exits-0 --gtest_repeat=2"
  "two verdicts in a run of one round|fail|$fake two-rounds"
  "two rounds asked for in the environment, two verdicts|pass|$fake two-rounds|gtest_repeat=2"
  "two rounds asked for in the environment, one verdict|fail|$fake passed|GTEST_REPEAT=2"
  "the environment's two rounds, one round by argument, one verdict|pass|$fake passed --gtest_repeat=1|GTEST_REPEAT=2"
)
if [ $# -gt 0 ]; then
  cases+=("a Windows program crashing after its verdict|fail|$*")
fi

{
  echo "cmake_minimum_required(VERSION 3.25)"
  echo "project(gate NONE)"
  echo "include(\"$root/cmake/Testing.cmake\")"
  echo "enable_testing()"
  for i in "${!cases[@]}"; do
    IFS='|' read -r _ _ command _ <<<"${cases[$i]}"
    echo "q7_add_gated_test(case_$i $command)"
  done
} >"$work/CMakeLists.txt"
cmake -S "$work" -B "$work/build" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  exit 1
}

# Rounds asked for by the caller's shell are no part of these runs.
for name in $(compgen -e); do
  if [ "${name^^}" = GTEST_REPEAT ]; then
    unset "$name"
  fi
done
failures=0
for i in "${!cases[@]}"; do
  IFS='|' read -r name expected _ environment <<<"${cases[$i]}"
  # shellcheck disable=SC2086 # the environment's assignments are words of their own
  if env $environment ctest --test-dir "$work/build" -R "^case_$i\$" --output-on-failure >"$work/case_$i.log" 2>&1; then
    got=pass
  else
    got=fail
  fi
  if [ "$got" = "$expected" ]; then
    echo "ok: $name: $got"
  else
    echo "WRONG: $name: the gate gave $got, expected $expected"
    sed 's/^/    /' "$work/case_$i.log"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
