#!/usr/bin/env bash
# Build, then paint the update page in every state and write the pictures as the new
# references in docs/page. The tests only read those files; run this when a change of the
# page's look is meant, look at the pictures, and commit them.
#   page-pictures.sh
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}

"$root/tools/build.sh"
"$root/tools/in-wine.sh" wine "$build/sources/app/app_tests.exe" --write-page-references \
  --gtest_filter='UpdateWizardPictureTest.*:UpdateErrorPictureTest.*'
rm -f "$root"/docs/page/*.failed.png
git -C "$root" status --short -- docs/page
