#!/usr/bin/env bash
# The project's C++ format (.clang-format), with Debian's clang-format 14.
#   format.sh check    list every tracked C++ file that differs from the format; fails if any does
#   format.sh apply    rewrite them in place
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
tool=clang-format-14

if ! command -v "$tool" >/dev/null; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "[format] $tool is missing; run as root to install it" >&2
    exit 1
  fi
  echo "[format] installing $tool" >&2
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$tool" >/dev/null
fi

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
case "${1:-check}" in
  check)
    # One run over all files; each finding names its file first.
    bad=$("$tool" --dry-run "${files[@]}" 2>&1 | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: .*clang-format-violations.*/\1/p' | sort -u)
    if [ -n "$bad" ]; then
      printf '[format] not in the project format (tools/format.sh apply mends them):\n' >&2
      printf '  %s\n' $bad >&2
      exit 1
    fi
    echo "[format] ${#files[@]} files follow .clang-format" >&2 ;;
  apply) printf '%s\0' "${files[@]}" | xargs -0 "$tool" -i ;;
  *) echo "usage: format.sh check|apply" >&2; exit 2 ;;
esac
