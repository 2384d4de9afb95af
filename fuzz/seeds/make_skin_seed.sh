#!/usr/bin/env bash
# Writes the updater's own skin as one input of fuzz_skin: its sheet, then each
# picture and, unless --no-fonts, the display face the sheet names (DejaVu Sans
# Bold from Debian's fonts-dejavu-core, as the updater's resource script takes
# it), each after the bytes "\0skin/" and its path in the skin folder.
#   make_skin_seed.sh OUTPUT [--no-fonts]
set -euo pipefail
output=${1:?usage: make_skin_seed.sh OUTPUT [--no-fonts]}
resources=$(cd "$(dirname "${BASH_SOURCE[0]}")/../../sources/app/resources" && pwd)
font=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf

part() { printf '\0skin/%s\n' "$1"; cat "$2"; }
{
  cat "$resources/stylesheets/FirmwareUpdaterStyles.txt"
  for picture in "$resources"/pictures/*.png; do
    part "pictures/$(basename "$picture")" "$picture"
  done
  if [ "${2:-}" != --no-fonts ]; then
    [ -f "$font" ] || { echo "make_skin_seed.sh: $font is missing (fonts-dejavu-core)" >&2; exit 1; }
    part fonts/raldo.ttf "$font"
  fi
} >"$output.part"
mv "$output.part" "$output"
