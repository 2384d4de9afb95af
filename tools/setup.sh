#!/usr/bin/env bash
# Makes a Debian 12 machine (run as root) ready to build and test the updater:
# Debian packages, source entries for apt, and the cross-built libraries.
#
#   setup.sh OUT.cmake      OUT.cmake receives the paths of the built libraries
#
# Quick when everything is already in place.
set -euo pipefail

out_file=${1:?usage: setup.sh OUT.cmake}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

packages=(
  g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 cmake ninja-build
  g++ pkg-config libpixman-1-dev
  wine64 wine fonts-wine xvfb xauth xdotool x11-xkb-utils x11-utils
  libz-mingw-w64-dev libboost1.81-dev libfmt-dev libagg-dev googletest
  dpkg-dev fonts-dejavu-core xfonts-base python3-pil libjpeg-turbo-progs
)

log() { printf '[setup] %s\n' "$*" >&2; }

# Other set-ups may hold apt's lock for a while: wait for it rather than fail.
apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=600 "$@"; }

# grep reads the whole listing: with grep -q it could stop first, and under
# pipefail apt-cache's broken pipe would read as "no source packages".
apt_knows_sources() { apt-cache showsrc boost1.81 2>/dev/null | grep '^Version:' >/dev/null; }

if [ "$(id -u)" -ne 0 ]; then
  log "run as root: it installs Debian packages and writes /var/cache"
  exit 1
fi

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null)" = 'install ok installed' ] || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  apt_get update -qq
  apt_get install -y -qq "${missing[@]}" >/dev/null
fi

# Source entries for the machine's own Debian release, derived from its binary
# entries, so that the cross-built libraries come from Debian's sources.
if ! apt_knows_sources; then
  . /etc/os-release
  codename=${VERSION_CODENAME:?no VERSION_CODENAME in /etc/os-release}
  list=/etc/apt/sources.list.d/q7-updater-deb-src.list
  sources=/etc/apt/sources.list.d/q7-updater-deb-src.sources
  log "adding deb-src entries for $codename"
  one_line=() deb822=()
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && [ "$f" != "$list" ] && one_line+=("$f")
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && [ "$f" != "$sources" ] && deb822+=("$f")
  done
  rm -f "$list" "$sources"
  # One-line format: "deb [options] URI SUITE COMPONENTS..."
  if [ ${#one_line[@]} -gt 0 ]; then
    awk -v c="$codename" '$1 == "deb" {
        suite = ($2 ~ /^\[/) ? $4 : $3
        if (index(suite, c) == 1) { sub(/^deb /, "deb-src "); print }
      }' "${one_line[@]}" | sort -u >"$list.tmp"
    [ -s "$list.tmp" ] && mv "$list.tmp" "$list" || rm -f "$list.tmp"
  fi
  # deb822 format: paragraphs with Types, URIs, Suites, Components.
  if [ ${#deb822[@]} -gt 0 ]; then
    awk -v c="$codename" 'BEGIN { RS = ""; ORS = "\n\n" }
        function field(name) {
          return match($0, "(^|\n)" name ":[^\n]*") ? substr($0, RSTART, RLENGTH) " " : ""
        }
        field("Types") ~ /[ \t]deb[ \t]/ && index(field("Suites"), " " c) {
          gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src")
          sub(/^\n/, ""); print
        }' "${deb822[@]}" >"$sources.tmp"
    [ -s "$sources.tmp" ] && mv "$sources.tmp" "$sources" || rm -f "$sources.tmp"
  fi
  apt_get update -qq
  if ! apt_knows_sources; then
    log "apt still knows no source packages; add deb-src entries for $codename by hand"
    exit 1
  fi
fi

"$here/deps/build-deps.sh" "$out_file"
