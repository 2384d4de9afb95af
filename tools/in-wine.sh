#!/usr/bin/env bash
# Runs one command inside a Wine session on the build folder's private prefix,
# then stops what the session started.
#   in-wine.sh COMMAND [ARGS...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}

. "$root/tools/wine-session.sh"
trap wine_session_stop EXIT
wine_session_start "$build/wineprefix"
"$@"
