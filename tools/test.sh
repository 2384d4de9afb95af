#!/usr/bin/env bash
# Set-up, build, then every test under Wine on a private Xvfb display.
#   test.sh [ctest arguments...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}

"$root/tools/build.sh"
# Only tools/page-pictures.sh writes the page's references; a test run never does.
unset Q7_WRITE_PAGE_REFERENCES
"$root/tools/in-wine.sh" ctest --test-dir "$build" --output-on-failure --timeout 600 "$@"
