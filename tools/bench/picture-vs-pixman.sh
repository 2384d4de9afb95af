#!/usr/bin/env bash
# The picture kernels' figures beside pixman's on this machine: builds the native
# yardstick (tools/bench/pixman_reference.cpp, never linked into the product),
# runs it, then the benchmark under Wine with its figures. Run after tools/build.sh.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}
reference="$build/bench/pixman_reference"

mkdir -p "$(dirname "$reference")"
# shellcheck disable=SC2046  # pkg-config prints several words on purpose
g++ -std=c++17 -O2 -o "$reference" "$root/tools/bench/pixman_reference.cpp" $(pkg-config --cflags --libs pixman-1)
figures=$("$reference")
read -r -a words <<<"$figures"
"$root/tools/in-wine.sh" wine "$build/sources/libs/vmlibs/uia/uia_picture_benchmark.exe" "${words[@]}"
