#!/usr/bin/env bash
# ./build.sh test   installs what is missing, builds the trees, runs every test
#                   (each fuzzing harness for a short time)
# ./build.sh run    installs what is missing, builds, registers the plug-in
#                   per user in the Windows tree's prefix, makes a sample
#                   folder (build/win/samples) and opens the shell host on it:
#                   on $DISPLAY until you close it, else under Xvfb a
#                   screenshot of the plug-in's menu for one picture
# ./build.sh run --invoke MENU_ID  invokes a menu command (a verb such as
#                   MENU_REDUCEHERE, or an id) on every sample picture,
#                   without a person, and lists the files it wrote
# ./build.sh run --modern [--invoke COMMAND]  the same with the file
#                   manager's first-level menu (IExplorerCommand): lists it
#                   for the sample pictures, or invokes one of its commands
#                   (a title or an id as the list gives them)
# ./build.sh run -example [OPTIONS]  runs the example program
# ./build.sh run -dialog [OPTIONS]  the example with its settings in a
#                   generated dialog, on $DISPLAY (under Xvfb when there is
#                   none), and saves a screenshot of it
# ./build.sh package  installs what is missing, builds, and packs the
#                   installer build/win/Vantoro-VERSION-setup.exe (NSIS) and
#                   the sparse package build/win/Vantoro-Identity.msix that
#                   it registers on Windows 11, each signed with the
#                   certificate VANTORO_SIGN_PFX names (its password in
#                   VANTORO_SIGN_PASSWORD), else with a test certificate
#                   made in build/win/signing (docs/install.md)
# ./build.sh build  builds the trees only
# ./build.sh fuzz [SECONDS]  runs each fuzzing harness that long (300 s)
set -euo pipefail
cd "$(dirname "$0")"
ROOT=$PWD
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}
WIN=$BUILD/win
NATIVE=$BUILD/native
TSAN=$BUILD/tsan
FUZZ=$BUILD/fuzz
JOBS=$(nproc)

# shellcheck source=tools/wine-env.sh
. "$ROOT/tools/wine-env.sh"

configure() {
  local dir=$1; shift
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    cmake -S "$ROOT" -B "$dir" -G Ninja "$@" >/dev/null
  fi
}

# The fuzzing harnesses: clang with libFuzzer, optimised (they run for a
# fixed time, so speed is coverage).
build_fuzz() {
  configure "$FUZZ" -DVANTORO_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
  cmake --build "$FUZZ" -j "$JOBS"
}

build_all() {
  "$ROOT/tools/bootstrap"
  configure "$WIN" -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/mingw-toolchain.cmake"
  configure "$NATIVE"
  cmake --build "$WIN" -j "$JOBS"
  cmake --build "$NATIVE" -j "$JOBS"
}

# The tests of threads, natively with ThreadSanitizer.
build_tsan() {
  configure "$TSAN" -DVANTORO_TSAN=ON
  cmake --build "$TSAN" -j "$JOBS" --target test_tavex_threads test_lumivo_threads
}

run_ctest() {
  local dir=$1
  rm -f "$dir"/results/*.xml "$dir/Testing/Temporary/LastTestsFailed.log"
  (cd "$dir" && ctest -j "$JOBS" --output-on-failure) || true
}

cmd_test() {
  build_all
  build_fuzz
  echo "== native tests (AddressSanitizer, UBSan)"
  ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} run_ctest "$NATIVE"
  echo "== native tests of threads (ThreadSanitizer)"
  build_tsan
  run_ctest "$TSAN"
  echo "== Windows tests (Wine)"
  trap wine_env_stop EXIT
  wine_env_start "$WIN"
  run_ctest "$WIN"
  wine_env_stop
  trap - EXIT
  echo "== fuzzing harnesses (libFuzzer, AddressSanitizer, UBSan; a short run each)"
  run_ctest "$FUZZ"
  grep -h ' executions, ' "$FUZZ/Testing/Temporary/LastTest.log" 2>/dev/null || true
  read -r passed failed < <("$ROOT/tools/count-results" "$NATIVE" "$TSAN" "$WIN" "$FUZZ")
  echo "tests: $passed passed, $failed failed"
  [ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
}

# The example's dialog: on the user's display it stays until the user ends
# it; under Xvfb the run ends once the screenshot is taken.
run_dialog() {
  local shot=$WIN/screenshots/example-dialog.png
  trap wine_env_stop EXIT
  wine_env_start "$WIN" "${DISPLAY:-}"
  cd "$WIN"
  rm -f "$shot"
  wine examples/tavex_example.exe "-LanguageFile=Z:$ROOT/examples/english.lng" "$@" &
  local pid=$!
  if wine_env_capture tavex_example.exe Settings "$shot"; then
    echo "screenshot: $shot"
  fi
  if [ -n "$WINE_ENV_XVFB" ]; then
    timeout 30 wineserver -k >/dev/null 2>&1 || true
  fi
  wait "$pid" || true
}

# The shell host on the sample folder, with the built plug-in registered
# for the current user of the prefix.
run_shellhost() {
  local host=tools/shellhost/shellhost.exe samples=$WIN/samples display=${DISPLAY:-}
  local command= modern=()
  # The first-level menu (IExplorerCommand) instead of the classic one.
  if [ "${1:-}" = --modern ]; then
    modern=(--modern)
    shift
    # Listed without a person when no command is given.
    display=
  fi
  if [ "${1:-}" = --invoke ]; then
    [ $# -eq 2 ] || { echo "usage: $0 run [--modern] --invoke MENU_ID" >&2; exit 2; }
    command=$2
    # Without a person: under Xvfb, whatever the display.
    display=
  elif [ $# -gt 0 ]; then
    echo "usage: $0 run [--modern] [--invoke MENU_ID] | -example [OPTIONS] | -dialog [OPTIONS]" >&2
    exit 2
  fi
  "$ROOT/tools/make-samples" "$samples"
  trap wine_env_stop EXIT
  wine_env_start "$WIN" "$display"
  cd "$WIN"
  wine regsvr32 /s /n /i:user Lumivo.dll </dev/null
  local pictures=(samples/*.jpg samples/*.png)
  if [ -n "$command" ]; then
    local before; before=$(ls samples)
    # The profile chooser and any other box get their OK; what an OK saves
    # in the plug-in's settings file is put back as it was afterwards.
    local settings=Lumivo.INI kept=
    if [ -f "$settings" ]; then kept=$(mktemp); cp "$settings" "$kept"; fi
    local rc=0
    timeout 300 wine "$host" --answer-ok "${modern[@]}" --invoke "$command" "${pictures[@]}" \
      </dev/null || rc=$?
    if [ -n "$kept" ]; then mv "$kept" "$settings"; else rm -f "$settings"; fi
    [ "$rc" -eq 0 ] || exit "$rc"
    echo "files written in $samples:"
    local name
    for name in $(ls samples); do
      grep -qxF "$name" <<<"$before" || echo "  $name $(stat -c %s "samples/$name") bytes"
    done
  elif [ ${#modern[@]} -gt 0 ]; then
    timeout 120 wine "$host" --modern --list "${pictures[@]}" </dev/null | tr -d '\r'
  elif [ -n "$display" ]; then
    wine "$host" samples </dev/null
  else
    mkdir -p screenshots
    wine "$host" --screenshot screenshots/menu.png samples/Plage.jpg </dev/null | tr -d '\r' |
      sed "s|^screenshot: .*|screenshot: $WIN/screenshots/menu.png|"
  fi
}

cmd_run() {
  build_all
  local arg
  for arg in "$@"; do
    if [ "$arg" = -dialog ]; then
      run_dialog "$@"
      return
    fi
  done
  if [ "${1:-}" != -example ]; then
    run_shellhost "$@"
    return
  fi
  shift
  trap wine_env_stop EXIT
  wine_env_start "$WIN"
  # Wine gives the program a console only on a terminal; elsewhere (a log,
  # a pipe) script(1) lends it one, so that the colours show either way.
  local args=("$@")
  [ ${#args[@]} -gt 0 ] || args=("-LanguageFile=Z:$ROOT/examples/english.lng" -ShowConsole -Quality=85)
  cd "$WIN"
  if [ -t 1 ]; then
    wine examples/tavex_example.exe "${args[@]}"
  else
    script -qec "wine examples/tavex_example.exe ${args[*]@Q}" /dev/null
  fi
}

# Each harness in turn, from a copy of its seeds; a summary line each, and
# the report of any finding.
cmd_fuzz() {
  local seconds=${1:-300} failed=0 name program seeds dict
  "$ROOT/tools/bootstrap"
  build_fuzz
  while read -r name program seeds dict; do
    "$ROOT/tools/fuzz-run" "$name" "$program" "$seeds" "$seconds" "$FUZZ/runs/$name" $dict </dev/null ||
      failed=$((failed + 1))
  done <"$FUZZ/fuzzers.txt"
  echo "fuzz: $failed of $(wc -l <"$FUZZ/fuzzers.txt") harnesses with findings"
  [ "$failed" -eq 0 ]
}

cmd_package() {
  build_all
  local version setup
  version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$WIN/CMakeCache.txt")
  setup=$WIN/Vantoro-$version-setup.exe
  local package=$WIN/Vantoro-Identity.msix
  [ -f "$setup" ] || { echo "no $setup" >&2; exit 1; }
  [ -f "$package" ] || { echo "no $package" >&2; exit 1; }
  "$ROOT/tools/sign-code" "$WIN/signing" verify "$setup" "$package"
  echo "installer: $setup ($(stat -c %s "$setup") bytes)"
  echo "package: $package ($(stat -c %s "$package") bytes)"
  echo "signed by: $(openssl x509 -in "$WIN/signing/certificate.pem" -noout -subject -nameopt RFC2253 |
                     sed 's/^subject=//')"
}

case "${1:-test}" in
  test) cmd_test ;;
  run) shift; cmd_run "$@" ;;
  build) build_all; build_fuzz; build_tsan ;;
  package) cmd_package ;;
  fuzz) shift; cmd_fuzz "$@" ;;
  *) echo "usage: $0 test|run|build|package|fuzz [SECONDS]" >&2; exit 2 ;;
esac
