# Shared by the scripts that build a library from Debian's source package
# (tools/libwebp, tools/openjpeg, tools/libde265, tools/libheif, tools/dav1d,
# tools/libavif); sourced, with NAME set to the library's name.
#
#   lib_fetch DEPS_DIR PACKAGE FILE   prints the unpacked source folder,
#                                     checked to hold FILE
#   lib_lock DEPS_DIR                 one build at a time per DEPS_DIR
#   lib_up_to_date OUT_DIR STAMP FILE true when OUT_DIR was built with STAMP
#                                     and still holds FILE
#   LIB_DLL_LINK                      the link flags of a DLL for Windows
#   lib_run OUT_DIR COMMAND...        runs the command into OUT_DIR/build.log;
#                                     on failure shows the log and stops

die() {
  echo "$NAME: $*" >&2
  exit 1
}

lib_fetch() {
  local source
  source=$("$(dirname "${BASH_SOURCE[0]}")/debian-source" fetch "$1" "$2")
  [ -f "$source/$3" ] || die "no $3 in $source"
  echo "$source"
}

lib_lock() {
  mkdir -p "$1"
  exec 9>"$1/.lock-$NAME"
  flock 9
}

lib_up_to_date() {
  [ -f "$1/.built" ] && [ "$(cat "$1/.built")" = "$2" ] && [ -f "$1/$3" ]
}

lib_run() {
  local out=$1
  shift
  if ! "$@" >>"$out/build.log" 2>&1; then
    cat "$out/build.log" >&2
    die "build failed"
  fi
}

# A DLL for Windows carries its own C and C++ runtimes (it runs beside
# modules built with another runtime) and exports its own functions only,
# never those of the runtimes linked into it.
LIB_DLL_LINK="-DCMAKE_SHARED_LINKER_FLAGS=-static -static-libgcc -static-libstdc++ -Wl,--exclude-libs,ALL"
