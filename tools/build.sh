#!/usr/bin/env bash
# Set-up, then configures and builds the whole tree for 64-bit Windows.
#   build.sh            the build folder is ./build, or $Q7_BUILD_DIR
#   Q7_BUILD_TYPE=Debug build.sh    unoptimized; the default is RelWithDebInfo (-O2 -g)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}
mkdir -p "$build"

"$root/tools/setup.sh" "$build/deps.cmake"
cmake -S "$root" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="${Q7_BUILD_TYPE:-RelWithDebInfo}" \
  -DQ7_DEPS_FILE="$build/deps.cmake" >/dev/null
cmake --build "$build"
