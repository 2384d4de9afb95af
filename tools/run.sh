#!/usr/bin/env bash
# Set-up, build, then the road of one update against the simulated controller under
# Wine on a private Xvfb display; ends with the driver's exit code.
#   run.sh [scenario]      default: success; run.sh --help lists the scenarios
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}

"$root/tools/build.sh"
"$root/tools/in-wine.sh" wine "$build/sources/app/q7_update_driver.exe" "$@"
