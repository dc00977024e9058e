#!/usr/bin/env bash
# Runs the batch-reduction benchmark: our layer (bench/reduce under Wine)
# against vipsthumbnail and ImageMagick on the same photos, same cores.
#
#   bench/reduce/run.sh [COUNT | FOLDER]
#
# COUNT photo-like 4000x3000 JPEGs (default 40) are generated first, or the
# .jpg files of FOLDER are used (their times are then listed one by one).
# Each is reduced to 1024x768 at quality 60, ours through the reduced-size
# load; then by the plug-in's own conversion (RunMenuAction, progress window
# on, chooser off), once as a selection of files and once as one selected
# folder, with the progress window's repaint times, and over one folder
# holding a tree of 20000 small files: the time to the first file starting
# to convert and the repaint times. Then the thumbnail figure: a 6000x4000 JPEG loaded for a 128x128
# thumbnail, with and without an EXIF thumbnail. Last, the memory budget:
# as many 120-million-pixel pictures as cores converted to bitmaps, the
# peak memory against the process's budget and against one of 2000 MB.
# vipsthumbnail and ImageMagick run one process per file, as many at once
# as there are cores. Installs libvips-tools and imagemagick when missing
# (as root).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win
JOBS=$(nproc)

need=()
for p in libvips-tools imagemagick; do
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)" = installed ] || need+=("$p")
done
if [ ${#need[@]} -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null ||
    { apt-get update -q >/dev/null; apt-get install -y -q --no-install-recommends "${need[@]}" >/dev/null; }
fi
VIPS=$(command -v vipsthumbnail)
MAGICK=/usr/bin/convert  # Debian's, whatever else is on PATH

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  "$ROOT/tools/bootstrap"
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$ROOT/tools/mingw-toolchain.cmake" >/dev/null
fi
cmake --build "$BUILD" --target reduce menu_action >/dev/null

. "$ROOT/tools/wine-env.sh"
. "$ROOT/tools/bench-lib.sh"
trap 'wine_env_stop; rm -rf "$WORK"' EXIT
WORK=$(mktemp -d)
wine_env_start "$BUILD"

IN=$WORK/in
list=()
if [ -d "${1:-}" ]; then
  mkdir -p "$IN"
  cp "$1"/*.jpg "$IN"/
  list=(--list)
else
  wine "$BUILD/bench/reduce/reduce.exe" --generate "Z:$IN" "${1:-40}"
fi
COUNT=$(ls "$IN"/*.jpg | wc -l)


echo "== ours (Wine, one image per thread, $JOBS threads)"
wine "$BUILD/bench/reduce/reduce.exe" "${list[@]}" "Z:$IN" "Z:$WORK/ours" | tee "$WORK/ours.txt"
ours=$(sed -n 's/^batch: \([0-9.]*\) s.*/\1/p' "$WORK/ours.txt")
ours_process=$(timed sh -c "wine '$BUILD/bench/reduce/reduce.exe' 'Z:$IN' 'Z:$WORK/ours2' >/dev/null")

echo "== the plug-in's conversion (RunMenuAction, progress window on, $JOBS cores)"
mkdir -p "$WORK/menu"
(cd "$BUILD" && wine menu_action.exe "Z:$IN" "Z:$WORK/menu") | tee "$WORK/menu.txt"
menu_files=$(sed -n 's/^selection of files: \([0-9.]*\) s.*/\1/p' "$WORK/menu.txt")
menu_folder=$(sed -n 's/^one selected folder: \([0-9.]*\) s.*/\1/p' "$WORK/menu.txt")

echo "== the plug-in's conversion of one folder holding a tree of 20000 small files"
mkdir -p "$WORK/tree"
(cd "$BUILD" && wine menu_action.exe --tree 20000 "Z:$WORK/tree")

echo "== vipsthumbnail, one process per file, $JOBS at once"
mkdir -p "$WORK/vips"
vips=$(timed sh -c "ls '$IN'/*.jpg | xargs -P $JOBS -I{} '$VIPS' {} --size 1024x768 -o '$WORK/vips/%s.jpg[Q=60]'")
echo "batch: $vips s"

echo "== ImageMagick, one process per file, $JOBS at once"
mkdir -p "$WORK/magick"
magick=$(timed sh -c "cd '$IN' && ls *.jpg | xargs -P $JOBS -I{} '$MAGICK' {} -resize 1024x768 -quality 60 '$WORK/magick/{}'")
echo "batch: $magick s"
magick_size=$(timed sh -c "cd '$IN' && ls *.jpg | xargs -P $JOBS -I{} '$MAGICK' -define jpeg:size=2048x1536 {} -resize 1024x768 -quality 60 '$WORK/magick/{}'")
echo "batch with -define jpeg:size=2048x1536: $magick_size s"

echo "== throughput, $COUNT images (images/s; ratio = ours / theirs)"
row() {  # name, seconds[, "ours"]: images per second and our throughput over theirs
  awk -v n="$COUNT" -v t="$2" -v o="$ours" -v name="$1" -v mine="${3:-}" \
    'BEGIN { printf "%-36s %8.2f images/s", name, n / t
             if (mine == "") printf "   ours/theirs %.2f", t / o
             printf "\n" }'
}
row "ours (inside the process)" "$ours" ours
row "ours (whole process, with Wine)" "$ours_process" ours
row "RunMenuAction, selection of files" "$menu_files" ours
row "RunMenuAction, one selected folder" "$menu_folder" ours
row "vipsthumbnail" "$vips"
row "ImageMagick" "$magick"
row "ImageMagick with jpeg:size" "$magick_size"

echo "== the plug-in's conversion against vipsthumbnail (throughput ratio, goal >= 1.00)"
awk -v v="$vips" -v f="$menu_files" -v d="$menu_folder" \
  'BEGIN { printf "selection of files   %.2f\none selected folder  %.2f\n", v / f, v / d }'

echo "== thumbnail figure (Wine, one thread)"
wine "$BUILD/bench/reduce/reduce.exe" --thumbnail "Z:$WORK/thumbnail"

echo "== memory budget: $JOBS pictures of 120 million pixels to bitmaps (Wine, $JOBS workers)"
mkdir -p "$WORK/huge"
(cd "$BUILD" && wine menu_action.exe --huge "$JOBS" "Z:$WORK/huge")
echo "-- with a budget of 2000 MB"
(cd "$BUILD" && wine menu_action.exe --huge "$JOBS" "Z:$WORK/huge" 2000)
