#!/usr/bin/env bash
# Runs the text replacement benchmark: ReplaceInFile ("Photo" by "Image")
# under Wine against GNU sed -i on copies of the same generated text, in
# each replacement mode, with a byte-for-byte check of the results.
#
#   bench/replace/run.sh [MEGABYTES [HITS]]   default: 96 1000000
#
# Then the same work on a quarter, a half and the whole of that text (the
# hits in proportion), in the keep-case mode, to show the time grows in
# line with the size; and last the rename and replace of a tree of 10000
# entries: its preview, applying it against the walk without a preview,
# and the undo of a rewritten text of MEGABYTES against its change. Every run of ours is a fresh process; its peak
# memory is printed against the file's size.
#
# sed's expressions: exact case "s/Photo/Image/g", ignore case
# "s/Photo/Image/gI", keep case the three forms one after the other
# (Photo, photo, PHOTO: none can overlap another, so three passes give
# what one pass does).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${VANTORO_BUILD_DIR:-$ROOT/build}/win
MEGABYTES=${1:-96}
HITS=${2:-1000000}
export LC_ALL=C  # bytes, not characters: the text is in the Western code page

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
  "$ROOT/build.sh" build
else
  cmake --build "$BUILD" --target replace_bench >/dev/null
fi
BENCH=$BUILD/bench/replace/replace_bench.exe

. "$ROOT/tools/wine-env.sh"
. "$ROOT/tools/bench-lib.sh"
WORK=$(mktemp -d)
trap 'wine_env_stop; rm -rf "$WORK"' EXIT
wine_env_start "$BUILD"


sed_of_mode() {  # mode, file
  case $1 in
    0) sed -i -e 's/Photo/Image/g' -e 's/photo/image/g' -e 's/PHOTO/IMAGE/g' "$2" ;;
    1) sed -i 's/Photo/Image/gI' "$2" ;;
    2) sed -i 's/Photo/Image/g' "$2" ;;
  esac
}

field() {  # name, line of "name=value" fields
  sed -n "s/.*\b$1=\([^ ]*\).*/\1/p" <<<"$2"
}

generate() {  # file, bytes, hits
  wine "$BENCH" --generate "Z:$1" "$2" "$3"
}

MODE_NAMES=("keep case" "ignore case" "exact case")
failed=0

# One mode on one text: ours and sed's on copies; prints a row.
compare() {  # text, mode
  local text=$1 mode=$2 size line seconds whole peak base sed_s
  size=$(stat -c %s "$text")
  cp "$text" "$WORK/ours.txt"
  cp "$text" "$WORK/sed.txt"
  sync
  whole=$(timed sh -c "wine '$BENCH' --replace 'Z:$WORK/ours.txt' $mode >'$WORK/line.txt'")
  line=$(cat "$WORK/line.txt")
  seconds=$(field seconds "$line")
  # Wine counts large allocations in the working set, not in the
  # private bytes: the working set is the figure.
  peak=$(field peak_ws_after "$line")
  base=$(field ws_before "$line")
  sed_s=$(timed sed_of_mode "$mode" "$WORK/sed.txt")
  local same=same
  if [ "$(field ok "$line")" != 1 ] || ! cmp -s "$WORK/ours.txt" "$WORK/sed.txt"; then
    same=DIFFERENT
    failed=1
  fi
  awk -v name="${MODE_NAMES[$mode]}" -v size="$size" -v s="$seconds" -v w="$whole" \
    -v sed="$sed_s" -v peak="$peak" -v base="$base" -v same="$same" \
    'BEGIN { mb = size / 1048576
             printf "%-12s %7.1f MB  ours %7.3f s (%7.3f s with Wine)  sed %7.3f s  " \
                    "sed/ours %5.1f (%4.1f)  peak %.2f x size (%.2f x over the start)  %s\n",
                    name, mb, s, w, sed, sed / s, sed / w, peak / size, (peak - base) / size, same }'
}

echo "== $MEGABYTES MB, about $HITS occurrences of \"photo\" in any case"
generate "$WORK/text.txt" $((MEGABYTES * 1048576)) "$HITS"
for mode in 0 1 2; do compare "$WORK/text.txt" "$mode"; done

echo "== growth with the size (keep case; the hits in proportion)"
for part in 4 2 1; do
  generate "$WORK/part.txt" $((MEGABYTES * 1048576 / part)) $((HITS / part)) >/dev/null
  compare "$WORK/part.txt" 0
done
rm -f "$WORK"/*.txt

echo "== preview, apply after it, undo (a tree of 10000 entries; $MEGABYTES MB of text)"
wine "$BENCH" --undo 10000 "$MEGABYTES" | grep -a -E '^(preview|apply|undo) ' || failed=1

if [ "$failed" -ne 0 ]; then
  echo "results differ from sed's" >&2
  exit 1
fi
