# HEIC/HEIF through libheif with libde265, AVIF through libavif with dav1d,
# from Debian's source packages inside the build tree (tools/libde265,
# tools/libheif, tools/dav1d, tools/libavif). libde265 and libheif (LGPL)
# are DLLs for Windows, shipped beside Lumivo.dll and loaded from there at
# run time, never imported, so that a user may replace them; natively they
# are static, with AddressSanitizer. dav1d (its assembly through nasm for
# Windows) and libavif are static in both.
set(LIBDE265_DIR ${CMAKE_BINARY_DIR}/libde265)
set(LIBHEIF_DIR ${CMAKE_BINARY_DIR}/libheif)
set(DAV1D_DIR ${CMAKE_BINARY_DIR}/dav1d)
set(LIBAVIF_DIR ${CMAKE_BINARY_DIR}/libavif)
if(WIN32)
  set(HEIF_KIND shared)
  set(HEIF_OPTIONS -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release)
  set(DAV1D_OPTIONS windows)
else()
  set(HEIF_KIND static)
  # AddressSanitizer only: the libraries' own arithmetic is not ours to
  # check, their memory accesses are.
  # The fuzzing tree also gives the fuzzer their coverage.
  set(HEIF_FLAGS "-fsanitize=address -fno-omit-frame-pointer -g")
  # The ThreadSanitizer tree's tests use neither: plain.
  if(VANTORO_FUZZ)
    set(HEIF_FLAGS "-fsanitize=address,fuzzer-no-link -fno-omit-frame-pointer -g")
  elseif(VANTORO_TSAN)
    set(HEIF_FLAGS "-g")
  endif()
  set(HEIF_OPTIONS -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                   -DCMAKE_BUILD_TYPE=RelWithDebInfo "-DCMAKE_C_FLAGS=${HEIF_FLAGS}"
                   "-DCMAKE_CXX_FLAGS=${HEIF_FLAGS}")
  # Without the assembly, every line that reads a damaged file is checked.
  set(DAV1D_OPTIONS native -Denable_asm=false "-Dc_args=${HEIF_FLAGS}")
endif()
foreach(step "libde265 build ${VANTORO_DEPS_DIR} ${LIBDE265_DIR} ${HEIF_KIND}"
             "libheif build ${VANTORO_DEPS_DIR} ${LIBHEIF_DIR} ${LIBDE265_DIR} ${HEIF_KIND}"
             "dav1d build ${VANTORO_DEPS_DIR} ${DAV1D_DIR}"
             "libavif build ${VANTORO_DEPS_DIR} ${LIBAVIF_DIR} ${DAV1D_DIR}")
  separate_arguments(step)
  list(POP_FRONT step tool)
  if(tool STREQUAL "dav1d")
    set(options ${DAV1D_OPTIONS})
  else()
    set(options ${HEIF_OPTIONS})
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env CC=${CMAKE_C_COMPILER}
                          ${CMAKE_SOURCE_DIR}/tools/${tool} ${step} ${options}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${tool} could not be fetched or built (tools/${tool})")
  endif()
endforeach()
add_library(libavif STATIC IMPORTED)
set_target_properties(libavif PROPERTIES
  IMPORTED_LOCATION ${LIBAVIF_DIR}/lib/libavif.a
  INTERFACE_INCLUDE_DIRECTORIES ${LIBAVIF_DIR}/include
  INTERFACE_LINK_LIBRARIES ${DAV1D_DIR}/lib/libdav1d.a)
if(WIN32)
  # Only the headers: the DLLs are loaded at run time.
  add_library(libheif INTERFACE)
  target_include_directories(libheif INTERFACE ${LIBHEIF_DIR}/include)
  # Beside the plug-in, and beside the test programs and benchmarks (which
  # link the image layer into themselves), where the loader looks.
  foreach(dir ${CMAKE_BINARY_DIR} ${CMAKE_BINARY_DIR}/tests ${CMAKE_BINARY_DIR}/bench/reduce)
    file(COPY ${LIBDE265_DIR}/bin/libde265.dll ${LIBHEIF_DIR}/bin/libheif.dll DESTINATION ${dir})
  endforeach()
  install(FILES ${LIBDE265_DIR}/bin/libde265.dll ${LIBHEIF_DIR}/bin/libheif.dll DESTINATION bin)
  install(FILES ${LIBDE265_DIR}/COPYING DESTINATION bin RENAME libde265-COPYING.txt)
  install(FILES ${LIBHEIF_DIR}/COPYING DESTINATION bin RENAME libheif-COPYING.txt)
  install(FILES ${DAV1D_DIR}/COPYING DESTINATION bin RENAME dav1d-COPYING.txt)
  install(FILES ${LIBAVIF_DIR}/LICENSE DESTINATION bin RENAME libavif-LICENSE.txt)
else()
  add_library(libheif STATIC IMPORTED)
  set_target_properties(libheif PROPERTIES
    IMPORTED_LOCATION ${LIBHEIF_DIR}/lib/libheif.a
    INTERFACE_INCLUDE_DIRECTORIES ${LIBHEIF_DIR}/include
    INTERFACE_COMPILE_DEFINITIONS LIBHEIF_STATIC_BUILD
    INTERFACE_LINK_LIBRARIES "${LIBDE265_DIR}/lib/libde265.a;pthread")
endif()
