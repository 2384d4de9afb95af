#!/bin/sh
# The page's references are rewritten only through the test program's switch: over a
# deliberately wrong reference, in a folder of its own, a run with the old request in the
# environment in two spellings (Windows reads either) must fail and leave the file as it
# was; a run with the switch must write the true picture, byte for byte the committed one.
#   page_references_switch.sh references-folder emulator app_tests.exe
references=$1
shift
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
name=page-6-update-error-1
filter='--gtest_filter=UpdateErrorPictureTest.*'
# Another state's picture: the same size, other pixels.
wrong=$references/page-6-update-error.png
cp "$wrong" "$work/$name.png" || exit 1

if Q7_WRITE_PAGE_REFERENCES=1 q7_write_page_references=1 "$@" "$filter" "--page-pictures=$work" \
  >"$work/environment.log" 2>&1; then
  cat "$work/environment.log"
  echo "the test passed over a wrong reference with the request in the environment"
  exit 1
fi
if ! cmp -s "$wrong" "$work/$name.png"; then
  cat "$work/environment.log"
  echo "a request in the environment rewrote the reference"
  exit 1
fi
if ! grep -q 'pixel(s) differ from the reference' "$work/environment.log"; then
  cat "$work/environment.log"
  echo "the run failed, but not on the wrong reference"
  exit 1
fi
echo "ok: the environment's request failed over the wrong reference and left it"

if ! "$@" "$filter" "--page-pictures=$work" --write-page-references >"$work/switch.log" 2>&1; then
  cat "$work/switch.log"
  echo "the run with the switch failed"
  exit 1
fi
if ! cmp -s "$references/$name.png" "$work/$name.png"; then
  cat "$work/switch.log"
  echo "the switch did not write the true picture as the reference"
  exit 1
fi
echo "ok: the switch wrote the reference"
