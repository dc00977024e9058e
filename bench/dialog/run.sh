#!/usr/bin/env bash
# Runs the dialog benchmark under Wine and Xvfb: a generated dialog on a tree
# of STORAGES pages of ITEMS items and a list of ROWS rows.
#
#   bench/dialog/run.sh [STORAGES ITEMS ROWS]      default: 20 40 2000
#
# Builds the Windows tree first when needed.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  "$ROOT/build.sh" build
else
  cmake --build "$BUILD" --target dialog_bench >/dev/null
fi

. "$ROOT/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$BUILD"
wine "$BUILD/bench/dialog/dialog_bench.exe" "$@"
