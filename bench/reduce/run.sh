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
# thumbnail, with and without an EXIF thumbnail; the rotation figure: a
# 6000x4000 JPEG turned without loss, ours against jpegtran on the same
# file (`run.sh --rotation` runs it alone). Last, the memory budget:
# as many 120-million-pixel pictures as cores converted to bitmaps, the
# peak memory against the process's budget and against one of 2000 MB.
# vipsthumbnail and ImageMagick run one process per file, as many at once
# as there are cores; every tool makes exactly 1024x768, upright by the
# EXIF orientation. Between the thumbnail figure and the plug-in's
# conversion: the quality of the outputs, a batch of PNG photos and libvips
# in one process (their section below says how). Then a batch of HEICs and
# one of WebPs made from the JPEGs, ours against vipsthumbnail (throughput
# and quality). Installs libvips-tools, libvips-dev, imagemagick,
# libheif-examples and webp when missing (as root).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win
JOBS=$(nproc)

need=()
for p in libvips-tools libvips-dev imagemagick pkg-config libheif-examples webp; do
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

# The rotation figure: a 24-million-pixel JPEG turned a quarter without
# loss by our layer (under Wine) and by jpegtran on the same file, best of
# nine each; goal: ours within 1.2 times jpegtran's time. `run.sh
# --rotation` prints this figure alone.
rotation_figure() {
  echo "== rotation figure: a 6000x4000 JPEG turned a quarter without loss"
  mkdir -p "$WORK/rotation"
  wine "$BUILD/bench/reduce/reduce.exe" --rotation "Z:$WORK/rotation" | tee "$WORK/rotation.txt"
  local ours theirs best t i
  ours=$(sed -n 's/.*: best \([0-9.]*\) ms.*/\1/p' "$WORK/rotation.txt")
  for flags in "" "-optimize"; do
    best=
    for i in 1 2 3 4 5 6 7 8 9; do
      t=$(timed jpegtran -rotate 90 $flags -outfile "$WORK/rotation/jpegtran.jpg" "$WORK/rotation/rotate.jpg")
      best=$(awk -v a="${best:-$t}" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
    done
    awk -v b="$best" -v f="$flags" 'BEGIN { printf "jpegtran -rotate 90 %s: best %.1f ms\n", f, b * 1000 }'
    [ -n "$flags" ] || theirs=$best
  done
  awk -v o="$ours" -v t="$theirs" \
    'BEGIN { r = o / (t * 1000); printf "ours / jpegtran -rotate 90 (time): %.2f   goal <= 1.20  %s\n", r, (r <= 1.2 ? "met" : "MISSED") }'
}
if [ "${1:-}" = "--rotation" ]; then
  rotation_figure
  exit 0
fi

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
if [ -d "${1:-}" ]; then
  echo "== batch: the $COUNT JPEGs of $1"
else
  echo "== batch: $COUNT generated photo-like 4000x3000 JPEGs (quality 90)"
fi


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
vips=$(timed sh -c "ls '$IN'/*.jpg | xargs -P $JOBS -I{} '$VIPS' {} --size 1024x768! -o '$WORK/vips/%s.jpg[Q=60]'")
echo "batch: $vips s"

echo "== ImageMagick, one process per file, $JOBS at once"
mkdir -p "$WORK/magick"
magick=$(timed sh -c "cd '$IN' && ls *.jpg | xargs -P $JOBS -I{} '$MAGICK' {} -auto-orient -resize 1024x768! -quality 60 '$WORK/magick/{}'")
echo "batch: $magick s"
mkdir -p "$WORK/magick-size"
magick_size=$(timed sh -c "cd '$IN' && ls *.jpg | xargs -P $JOBS -I{} '$MAGICK' -define jpeg:size=2048x1536 {} -auto-orient -resize 1024x768! -quality 60 '$WORK/magick-size/{}'")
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

# --- Quality of the outputs, a batch of PNG photos, libvips in one process ---
# The quality tool (bench/reduce/native/Quality.cpp) compares every output
# of every tool with a double-precision Lanczos-3 reduction of its original
# to exactly 1024x768, in the picture's own encoding: PSNR and SSIM on red,
# green and blue, median and worst. "q60" are the JPEGs of the throughput
# runs; "lossless" a pass of its own with the resampling alone (ours to
# bitmaps, vipsthumbnail and ImageMagick to PNG). The PNG batch: PNG photos
# of 3600x2700 (the PNGs of FOLDER when it has some, else generated like
# the JPEGs) reduced by every tool, with throughput and the same figures.
# libvips in one process (bench/reduce/native/vips_batch.c): a thread per
# core, each reducing whole files, with libvips' own threads per operation
# at 1 and at its default; the better one counts.
NATIVE_BENCH=${VANTORO_BUILD_DIR:-$ROOT/build}/reduce-native
cmake -S "$ROOT/bench/reduce/native" -B "$NATIVE_BENCH" -G Ninja >/dev/null
cmake --build "$NATIVE_BENCH" >/dev/null
QUALITY=$NATIVE_BENCH/reduce_quality
VIPS_BATCH=$NATIVE_BENCH/vips_batch
"$QUALITY" --check

# Each file of $1 by ImageMagick into $2 as its base name with extension $3,
# the remaining arguments between (one process per file, $JOBS at once).
magick_each() {
  local in=$1 out=$2 ext=$3; shift 3
  mkdir -p "$out"
  (cd "$in" && ls | xargs -P "$JOBS" -I{} sh -c 'f=$1; o=$2; e=$3; shift 3; exec "$0" "$f" "$@" "$o/${f%.*}.$e"' \
    "$MAGICK" {} "$out" "$ext" "$@")
}
# Each file of $1 by vipsthumbnail into $2, output name $3 (%s.jpg[Q=60]).
vips_each() {
  mkdir -p "$2"
  ls "$1"/* | xargs -P "$JOBS" -I{} "$VIPS" {} --size 1024x768! -o "$2/$3"
}
# libvips in one process on $1 into $2: both settings printed, the better
# time on the last line of $WORK/libvips.txt. The outputs measured are those
# of one thread per operation; libvips' own threading writes beside them
# ($2-threaded). A run that fails (libvips 8.14 sometimes crashes with a
# thread pool per operation on every worker) does not count.
vips_in_process() {
  local best= c t out
  for c in 1 0; do
    out=$2
    [ "$c" = 1 ] || out=$2-threaded
    "$VIPS_BATCH" --concurrency "$c" "$1" "$out" 1024 768 60 >"$WORK/libvips-$c.txt" 2>&1 &&
      t=$(sed -n 's/^batch: \([0-9.]*\) s.*/\1/p' "$WORK/libvips-$c.txt") || t=
    sed 's/^/  /' "$WORK/libvips-$c.txt" | grep -v '^  *$' | tail -3
    [ -n "$t" ] || { echo "  (concurrency $c: failed, not counted)"; continue; }
    best=$(awk -v a="${best:-$t}" -v b="$t" 'BEGIN { print (b < a ? b : a) }')
  done
  echo "${best:-0}" >"$WORK/libvips.txt"
}
# name, our seconds, their seconds, goal: our throughput over theirs.
goal_row() {
  awk -v name="$1" -v o="$2" -v t="$3" -v g="$4" \
    'BEGIN { r = t / o; printf "%-44s %5.2f   goal >= %.2f  %s\n", name, r, g, (r >= g ? "met" : "MISSED") }'
}

echo "== libvips in one process, JPEG batch ($JOBS threads)"
vips_in_process "$IN" "$WORK/libvips"
libvips=$(cat "$WORK/libvips.txt")

echo "== lossless pass of the JPEG batch (the resampling alone)"
wine "$BUILD/bench/reduce/reduce.exe" --bmp "Z:$IN" "Z:$WORK/ours-lossless" | grep '^batch' | sed 's/^/ours to bitmaps, /'
vips_each "$IN" "$WORK/vips-lossless" '%s.png'
magick_each "$IN" "$WORK/magick-lossless" png -auto-orient -resize '1024x768!'

echo "== quality of the JPEG batch against the Lanczos-3 reference"
"$QUALITY" --goal ours-q60,vipsthumbnail-q60 --goal ours-lossless,vipsthumbnail-lossless "$IN" 1024 768 \
  "ours-q60=$WORK/ours" "vipsthumbnail-q60=$WORK/vips" "imagemagick-q60=$WORK/magick" \
  "libvips-in-process-q60=$WORK/libvips" "ours-lossless=$WORK/ours-lossless" \
  "vipsthumbnail-lossless=$WORK/vips-lossless" "imagemagick-lossless=$WORK/magick-lossless" |
  tee "$WORK/quality-jpeg.txt" || true

PNGS=$WORK/png
mkdir -p "$PNGS"
if [ -d "${1:-}" ] && ls "$1"/*.png >/dev/null 2>&1; then
  cp "$1"/*.png "$PNGS"/
  PNG_COUNT=$(ls "$PNGS"/*.png | wc -l)
  echo "== PNG batch: the $PNG_COUNT PNGs of $1"
else
  wine "$BUILD/bench/reduce/reduce.exe" --generate "Z:$PNGS" "$COUNT" 3600x2700 png >/dev/null
  PNG_COUNT=$(ls "$PNGS"/*.png | wc -l)
  echo "== PNG batch: $PNG_COUNT generated photo-like 3600x2700 PNGs"
fi
echo "-- ours (Wine, one image per thread, $JOBS threads)"
wine "$BUILD/bench/reduce/reduce.exe" "Z:$PNGS" "Z:$WORK/png-ours" | tee "$WORK/png-ours.txt"
png_ours=$(sed -n 's/^batch: \([0-9.]*\) s.*/\1/p' "$WORK/png-ours.txt")
echo "-- vipsthumbnail, one process per file, $JOBS at once"
png_vips=$(timed vips_each "$PNGS" "$WORK/png-vips" '%s.jpg[Q=60]')
echo "batch: $png_vips s"
echo "-- ImageMagick, one process per file, $JOBS at once"
png_magick=$(timed magick_each "$PNGS" "$WORK/png-magick" jpg -auto-orient -resize '1024x768!' -quality 60)
echo "batch: $png_magick s"
echo "-- libvips in one process ($JOBS threads)"
vips_in_process "$PNGS" "$WORK/png-libvips"
png_libvips=$(cat "$WORK/libvips.txt")
echo "-- lossless pass (the resampling alone)"
wine "$BUILD/bench/reduce/reduce.exe" --bmp "Z:$PNGS" "Z:$WORK/png-ours-lossless" | grep '^batch' | sed 's/^/ours to bitmaps, /'
vips_each "$PNGS" "$WORK/png-vips-lossless" '%s.png'
magick_each "$PNGS" "$WORK/png-magick-lossless" png -auto-orient -resize '1024x768!'
echo "-- throughput, $PNG_COUNT PNGs (images/s; ratio = ours / theirs)"
for r in "ours:$png_ours" "vipsthumbnail:$png_vips" "ImageMagick:$png_magick" "libvips in one process:$png_libvips"; do
  awk -v name="${r%%:*}" -v t="${r##*:}" -v n="$PNG_COUNT" -v o="$png_ours" \
    'BEGIN { printf "%-36s %8.2f images/s   ours/theirs %.2f\n", name, n / t, t / o }'
done
echo "== quality of the PNG batch against the Lanczos-3 reference"
"$QUALITY" --goal ours-q60,vipsthumbnail-q60 --goal ours-lossless,vipsthumbnail-lossless "$PNGS" 1024 768 \
  "ours-q60=$WORK/png-ours" "vipsthumbnail-q60=$WORK/png-vips" "imagemagick-q60=$WORK/png-magick" \
  "libvips-in-process-q60=$WORK/png-libvips" "ours-lossless=$WORK/png-ours-lossless" \
  "vipsthumbnail-lossless=$WORK/png-vips-lossless" "imagemagick-lossless=$WORK/png-magick-lossless" |
  tee "$WORK/quality-png.txt" || true

echo "== goals (throughput: ours inside the process, over theirs; quality: medians, ours >= vipsthumbnail's)"
goal_row "JPEG batch: ours / vipsthumbnail" "$ours" "$vips" 2.0
goal_row "JPEG batch: ours / libvips in one process" "$ours" "$libvips" 1.3
goal_row "JPEG batch: RunMenuAction (files) / libvips" "$menu_files" "$libvips" 1.3
goal_row "PNG batch: ours / vipsthumbnail" "$png_ours" "$png_vips" 2.0
goal_row "PNG batch: ours / libvips in one process" "$png_ours" "$png_libvips" 1.3
sed -n 's/^goal /JPEG batch: /p' "$WORK/quality-jpeg.txt"
sed -n 's/^goal /PNG batch: /p' "$WORK/quality-png.txt"
# --- end of the quality, PNG batch and libvips section ---

# --- HEIC and WebP batches -----------------------------------------------------
# The generated JPEGs (12 MP) made into HEICs (heif-enc, quality 90) and
# WebPs (cwebp, quality 90), one process per file, then reduced to
# 1024x768 at quality 60 by ours (the same path as the JPEG batch) and by
# vipsthumbnail (Debian's libvips reads both through libheif and libwebp).
# Their quality figures take as originals the files' own decodes
# (heif-convert, dwebp) as PNGs. A batch our layer cannot read (WebP before
# its codec) is skipped with a message.
# name, folder of sources, extension, decoder of a source to a PNG ($1 -> $2).
photo_batch() {
  local name=$1 dir=$2 ext=$3 decode=$4
  local count
  count=$(ls "$dir"/*."$ext" | wc -l)
  echo "== $name batch: $count photos of 4000x3000 made from the generated JPEGs"
  if ! wine "$BUILD/bench/reduce/reduce.exe" --can-read "Z:$(ls "$dir"/*."$ext" | head -n1)"; then
    echo "-- skipped: our layer does not read $name yet"
    return 0
  fi
  echo "-- ours (Wine, one image per thread, $JOBS threads)"
  wine "$BUILD/bench/reduce/reduce.exe" "Z:$dir" "Z:$WORK/$ext-ours" | tee "$WORK/$ext-ours.txt"
  local o v
  o=$(sed -n 's/^batch: \([0-9.]*\) s.*/\1/p' "$WORK/$ext-ours.txt")
  echo "-- vipsthumbnail, one process per file, $JOBS at once"
  v=$(timed vips_each "$dir" "$WORK/$ext-vips" '%s.jpg[Q=60]')
  echo "batch: $v s"
  for r in "ours:$o" "vipsthumbnail:$v"; do
    awk -v name="${r%%:*}" -v t="${r##*:}" -v n="$count" -v o="$o" \
      'BEGIN { printf "%-36s %8.2f images/s   ours/theirs %.2f\n", name, n / t, t / o }'
  done
  mkdir -p "$WORK/$ext-originals"
  (cd "$dir" && ls *."$ext" | xargs -P "$JOBS" -I{} sh -c "$decode" sh {} \
    "$WORK/$ext-originals/{}.png")
  for f in "$WORK/$ext-originals"/*.png; do mv "$f" "${f%.$ext.png}.png"; done
  echo "-- quality of the $name batch against the Lanczos-3 reference of its decodes"
  "$QUALITY" --goal ours-q60,vipsthumbnail-q60 "$WORK/$ext-originals" 1024 768 \
    "ours-q60=$WORK/$ext-ours" "vipsthumbnail-q60=$WORK/$ext-vips" |
    tee "$WORK/quality-$ext.txt" || true
  goal_row "$name batch: ours / vipsthumbnail" "$o" "$v" 1.0
  sed -n "s/^goal /$name batch: /p" "$WORK/quality-$ext.txt"
}
HEICS=$WORK/heic WEBPS=$WORK/webp
mkdir -p "$HEICS" "$WEBPS"
(cd "$IN" && ls *.jpg | xargs -P "$JOBS" -I{} sh -c 'heif-enc -q 90 "$1" -o "$2/${1%.jpg}.heic" >/dev/null' \
  sh {} "$HEICS")
(cd "$IN" && ls *.jpg | xargs -P "$JOBS" -I{} sh -c 'cwebp -quiet -q 90 "$1" -o "$2/${1%.jpg}.webp"' \
  sh {} "$WEBPS")
photo_batch HEIC "$HEICS" heic 'heif-convert "$1" "$2" >/dev/null'
photo_batch WebP "$WEBPS" webp 'dwebp -quiet "$1" -o "$2"'
# --- end of the HEIC and WebP batches ---

echo "== thumbnail figure (Wine, one thread)"
wine "$BUILD/bench/reduce/reduce.exe" --thumbnail "Z:$WORK/thumbnail"

rotation_figure

echo "== memory budget: $JOBS pictures of 120 million pixels to bitmaps (Wine, $JOBS workers)"
mkdir -p "$WORK/huge"
(cd "$BUILD" && wine menu_action.exe --huge "$JOBS" "Z:$WORK/huge")
echo "-- with a budget of 2000 MB"
(cd "$BUILD" && wine menu_action.exe --huge "$JOBS" "Z:$WORK/huge" 2000)
