#!/usr/bin/env bash
# Runs the settings-file benchmark under Wine: TavexWriteINIFile and
# TavexReadINIFile against WritePrivateProfileStringA and
# GetPrivateProfileStringA, key by key, on trees of about N items.
#
#   bench/ini/run.sh [N...]      default: 1000 10000
#
# Builds the Windows tree first when needed. 10000 items take about a
# minute on the system's side.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  "$ROOT/build.sh" build
else
  cmake --build "$BUILD" --target ini_bench >/dev/null
fi

. "$ROOT/tools/wine-env.sh"
trap wine_env_stop EXIT
wine_env_start "$BUILD"
wine "$BUILD/bench/ini/ini_bench.exe" "$@"
