#!/usr/bin/env bash
# Set-up, build, then the windowed updater, in its variant with the simulated controller,
# under Wine.
# With a display the window opens for a person to click through. Without one it runs on a
# private Xvfb display and the whole update is walked by clicks through the X server, with
# a screenshot of each state; it ends with the program's exit and how the update ended.
#   run.sh [scenario] [--close-during-update]    default: success; --help lists scenarios
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${Q7_BUILD_DIR:-$root/build}
driver=$build/sources/app/q7_update_driver.exe

usage="usage: tools/run.sh [scenario] [--close-during-update]    (--help lists the scenarios)"
scenario=
road=update
for arg in "$@"; do
  case $arg in
    -h|--help)
      "$root/tools/build.sh" >/dev/null
      "$root/tools/in-wine.sh" wine "$driver" --help
      echo "--close-during-update: close the window during the update, answer No, then Yes"
      exit 0 ;;
    --close-during-update) road=quit-during-update ;;
    *)
      # One walk, one scenario: a second is refused, not taken in place of the first.
      if [ -n "$scenario" ]; then
        echo "$usage" >&2
        exit 64
      fi
      scenario=$arg ;;
  esac
done
scenario=${scenario:-success}
case $scenario in
  no-controller|up-to-date) [ "$road" = update ] && road=close-idle ;;
esac

"$root/tools/build.sh"
# The simulated program's path, as the build names it.
program=$(cat "$build/simulated-updater.path")
# A mistyped or out-of-range scenario is told at once, with the list, before any window.
if ! "$root/tools/in-wine.sh" wine "$driver" --check "$scenario"; then
  echo "--close-during-update: close the window during the update, answer No, then Yes" >&2
  exit 64
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
  # A prefix of its own: the tests' prefix leaves windows to no window manager.
  export WINEPREFIX=$build/wineprefix-person WINEDEBUG=-all WINEARCH=win64
  [ -f "$WINEPREFIX/system.reg" ] || wineboot -i </dev/null >/dev/null 2>&1
  . "$root/tools/wine-session.sh"
  wine_prefix_fonts
  echo "the updater opens on $DISPLAY (scenario $scenario); close it to end"
  code=0
  Q7_SIMULATED_SCENARIO=$scenario wine "$program" || code=$?
  echo "the program ended with exit code $code"
  exit "$code"
fi

screens=$build/screens/$scenario
[ "$road" = quit-during-update ] && screens+=-close-during-update
rm -rf "$screens"
"$root/tools/in-wine.sh" /usr/bin/python3 "$root/sources/app/e2e/walk_updater.py" \
  --program "$program" --probe "$build/sources/app/q7_window_probe.exe" --references "$root/docs/page" \
  --icon "$root/sources/app/resources/icon/OMQ7Updater.ico" --out "$screens" "$road" "$scenario"
