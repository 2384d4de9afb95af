# Sourced by the test and run scripts: a private Wine prefix with a persistent
# wineserver on its own Xvfb display. wine_session_start starts what is missing;
# wine_session_stop stops what wine_session_start started.
#
#   wine_session_start PREFIX

wine_session_start() {
  export WINEPREFIX=$(realpath -m "$1")
  export WINEDEBUG=-all
  export WINEARCH=win64
  # No Mono or Gecko prompts while the prefix is made.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  wine_session_display || return 1

  mkdir -p "$WINEPREFIX"
  wineserver -p
  # Boot here, with stdio on /dev/null: Wine's own services start with the
  # first program and live on; started by a test they would hold its output
  # pipes open and CTest would wait for them until its time-out.
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "[wine] creating the prefix $WINEPREFIX" >&2
    wineboot -i </dev/null >/dev/null 2>&1
    # Wine's services do not take a kernel driver installed in the session that made the
    # prefix (opening its new service fails): start the prefix once more.
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    wineserver -p
    wineboot </dev/null >/dev/null 2>&1
  else
    wineboot </dev/null >/dev/null 2>&1
  fi
  wine_prefix_fonts || return 1
  # A crashing test must end at once, not wait in Wine's debugger until the
  # time-out: a debugger that cannot be started makes Wine end the process.
  wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' \
    /v Debugger /d q7-no-debugger.exe /f </dev/null >/dev/null 2>&1
  # No window manager runs on Xvfb: windows that Wine leaves to one would wait
  # for it (2 s on every hide) and never get frame drags or the keyboard focus.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null >/dev/null 2>&1
}

# A free Xvfb display in DISPLAY, its process in _wine_session_xvfb.
wine_session_display() {
  local display_file
  display_file=$(mktemp)
  # -noreset: by default Xvfb resets when its last client leaves (setxkbmap, below), dropping the
  # layout and refusing the Wine program that connects meanwhile.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$display_file" >/dev/null 2>&1 &
  _wine_session_xvfb=$!
  local i
  for i in $(seq 100); do
    [ -s "$display_file" ] && break
    sleep 0.1
  done
  [ -s "$display_file" ] || { echo "Xvfb did not start" >&2; rm -f "$display_file"; return 1; }
  export DISPLAY=":$(tr -d '[:space:]' <"$display_file")"
  rm -f "$display_file"
  # A fixed layout, so that key tests see the same characters on every machine.
  setxkbmap -layout us -model pc105 || { echo "setxkbmap failed" >&2; return 1; }
}

# Wine draws the caption buttons with its own Marlett face. Debian's Wine looks for
# its faces in a folder beside its data folder, not in /usr/share/wine/fonts where
# fonts-wine puts them, so the prefix's Fonts folder gets a copy.
wine_prefix_fonts() {
  local fonts=$WINEPREFIX/drive_c/windows/Fonts
  [ -f "$fonts/marlett.ttf" ] && return 0
  mkdir -p "$fonts" &&
    cp /usr/share/wine/fonts/marlett.ttf "$fonts/" ||
    { echo "no Marlett for the prefix: is fonts-wine installed?" >&2; return 1; }
}

wine_session_stop() {
  if [ -n "${WINEPREFIX:-}" ]; then wineserver -k 2>/dev/null || true; fi
  if [ -n "${_wine_session_xvfb:-}" ]; then
    kill "$_wine_session_xvfb" 2>/dev/null || true
    wait "$_wine_session_xvfb" 2>/dev/null || true
    _wine_session_xvfb=
  fi
}
