#!/usr/bin/env bash
# Runs fake GoogleTest programs through the test gate as CTest runs it (a small CTest
# project that includes cmake/Testing.cmake) and checks each verdict; the caller's
# request to write the page's references must reach none of them.
#   gate_cases.sh source-root [crashing Windows program and its emulator...]
set -u
root=$1
shift
here=$root/tests/gate
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

# name, then the verdict CTest must give, then the command.
cases=(
  "passed and exit 0|pass|/bin/sh $here/fake_gtest.sh passed"
  "one test passed and exit 0|pass|/bin/sh $here/fake_gtest.sh one-passed"
  "passed then a crash|fail|/bin/sh $here/fake_gtest.sh passed-then-crash"
  "passed then exit 1|fail|/bin/sh $here/fake_gtest.sh passed-then-exit-1"
  "no output and exit 0|fail|/bin/sh $here/fake_gtest.sh no-output"
  "0 tests and exit 0|fail|/bin/sh $here/fake_gtest.sh zero-tests"
  "a failed test and exit 0|fail|/bin/sh $here/fake_gtest.sh passed-and-failed"
  "the caller's shell asks to write the page's references|pass|/bin/sh $here/fake_gtest.sh passed-unless-writing-references"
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
    IFS='|' read -r _ _ command <<<"${cases[$i]}"
    echo "q7_add_gated_test(case_$i $command)"
  done
} >"$work/CMakeLists.txt"
cmake -S "$work" -B "$work/build" >"$work/configure.log" 2>&1 || {
  cat "$work/configure.log"
  exit 1
}

# As a shell that once ran tools/page-pictures.sh by hand may have it.
export Q7_WRITE_PAGE_REFERENCES=1
failures=0
for i in "${!cases[@]}"; do
  IFS='|' read -r name expected _ <<<"${cases[$i]}"
  if ctest --test-dir "$work/build" -R "^case_$i\$" --output-on-failure >"$work/case_$i.log" 2>&1; then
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
