#!/usr/bin/env bash
# Set-up, build, then every test under Wine on a private Xvfb display.
#   test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}

"$root/tools/build.sh"
"$root/tools/in-wine.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
