#!/usr/bin/env bash
# Runs the context menu's benchmark under Wine: the time from Initialize to
# the end of QueryContextMenu for one 6000x4000 JPEG with thumbnails on,
# with and without an EXIF thumbnail, and for 1 000 selected files; then
# the module's start and first menu with 100 000 TypesList rows, with
# lang/english.lng and without a language file.
# Goals: <= 50 ms, <= 150 ms and <= 50 ms; with the language file at most
# 1.5 times the time without.
#
#   bench/menu/run.sh
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  "$ROOT/tools/bootstrap"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/mingw-toolchain.cmake" >/dev/null
fi
cmake --build "$BUILD" --target reduce menu_bench >/dev/null

. "$ROOT/tools/wine-env.sh"
trap 'wine_env_stop; rm -rf "$WORK"' EXIT
WORK=$(mktemp -d)
wine_env_start "$BUILD"
cd "$BUILD"
# The photo with and without its EXIF thumbnail, made by the reduction
# benchmark's generator.
wine bench/reduce/reduce.exe --thumbnail "Z:$WORK/photos" >/dev/null
wine ./menu_bench.exe "Z:$WORK/photos/plain.jpg" "Z:$WORK/photos/exif.jpg" "Z:$WORK/many" \
  "Z:$ROOT/lang/english.lng" 2>/dev/null
