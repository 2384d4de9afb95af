#!/usr/bin/env bash
# tools/run.sh walks one scenario: given more, it refuses with its usage line and exit
# code 64 before it builds or starts anything.
#   run_refusals.sh source-root
set -u
root=$1
cases=(
  "two scenarios|up-to-date no-controller"
  "two scenarios around the close option|up-to-date --close-during-update block-fails=3"
  "one scenario twice|success success"
)
failures=0
for c in "${cases[@]}"; do
  IFS='|' read -r name arguments <<<"$c"
  # A build folder that cannot be made: a script that went on would stop at once.
  # shellcheck disable=SC2086
  output=$(Q7_BUILD_DIR=/dev/null/no-build "$root/tools/run.sh" $arguments 2>&1)
  code=$?
  if [ "$code" -eq 64 ] && grep -q '^usage: tools/run.sh' <<<"$output"; then
    echo "ok: $name"
  else
    echo "WRONG: $name: exit code $code, output:"
    sed 's/^/    /' <<<"$output"
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ]
