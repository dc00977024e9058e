# Sourced by build.sh: starts and stops what the Windows tests run in.
#   wine_env_start BUILD_DIR [DISPLAY]
#                              Xvfb (or the display given) with a virtual
#                              desktop, a prefix inside BUILD_DIR, one
#                              persistent wineserver, warmed up
#   wine_env_stop              stops the server and Xvfb again
#   wine_env_capture PROGRAM TITLE PNG [SECONDS]
#                              waits (30 s at most) for a window of the
#                              program (an exe name) whose title starts
#                              with TITLE, lets it settle for SECONDS (1),
#                              and saves it as a PNG

wine_env_start() {
  local build=$1 display=${2:-}
  export WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEPREFIX=$build/wineprefix

  WINE_ENV_XVFB=
  if [ -n "$display" ]; then
    export DISPLAY=$display
    wine_env_prefix
    return
  fi
  local dfile; dfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dfile" >/dev/null 2>&1 &
  WINE_ENV_XVFB=$!
  local i
  for i in $(seq 1 100); do
    [ -s "$dfile" ] && break
    sleep 0.1
  done
  [ -s "$dfile" ] || { echo "wine-env: Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(head -n1 "$dfile")
  rm -f "$dfile"
  wine_env_prefix
}

# The prefix (made once) and the server of the run.
wine_env_prefix() {
  if [ ! -f "$WINEPREFIX/.vantoro-ready" ]; then
    rm -rf "$WINEPREFIX"
    timeout 120 wine wineboot -i </dev/null >/dev/null 2>&1 || true
    wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ /d 1024x768 /f </dev/null >/dev/null 2>&1
    wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f </dev/null >/dev/null 2>&1
    # The desktop setting applies only to a desktop created afterwards.
    timeout 30 wineserver -k >/dev/null 2>&1 || true
    touch "$WINEPREFIX/.vantoro-ready"
  fi
  # One server for the whole run; the warm-up starts Wine's services with
  # every standard stream closed, so that no test inherits them.
  wineserver -p >/dev/null 2>&1 </dev/null &
  timeout 60 wine cmd.exe /c exit </dev/null >/dev/null 2>&1 || true
}

wine_env_stop() {
  timeout 30 wineserver -k >/dev/null 2>&1 || true
  if [ -n "${WINE_ENV_XVFB:-}" ]; then
    kill "$WINE_ENV_XVFB" 2>/dev/null || true
    wait "$WINE_ENV_XVFB" 2>/dev/null || true
    WINE_ENV_XVFB=
  fi
}

wine_env_capture() {
  local program=$1 title=$2 png=$3 settle=${4:-1} id= i
  for i in $(seq 1 300); do
    id=$(xwininfo -root -tree 2>/dev/null | grep -F "(\"$program\" " | grep -F " \"$title" |
         awk '{print $1; exit}')
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "wine-env: no window \"$title\" of $program" >&2; return 1; }
  sleep "$settle"
  mkdir -p "$(dirname "$png")"
  import -window "$id" "$png"
}
