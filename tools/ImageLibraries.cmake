# libwebp (with its demuxer) and OpenJPEG, built from Debian's source
# packages at configure time (tools/libwebp, tools/openjpeg) as libjpeg-turbo
# is: static, optimised for Windows; for the native trees with their
# sanitizers (and the fuzzer's coverage, passed as extra flags), so that
# every line that reads a damaged file is checked. Gives the imported
# targets libwebp, openjp2 and the small library webpquality (libwebp's
# quality estimator, compiled here: its own build ties it to the example
# tools).
function(vantoro_image_library script dir)
  execute_process(COMMAND ${CMAKE_SOURCE_DIR}/tools/${script} build ${VANTORO_DEPS_DIR} ${dir}
                          ${ARGN}
                  RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${script} could not be fetched or built (tools/${script})")
  endif()
endfunction()

function(vantoro_image_libraries)
  get_filename_component(root ${CMAKE_BINARY_DIR} DIRECTORY)
  set(VANTORO_DEPS_DIR ${root}/deps CACHE PATH "Fetched sources shared by the build trees")
  set(webp ${CMAKE_BINARY_DIR}/libwebp)
  set(opj ${CMAKE_BINARY_DIR}/openjpeg)
  if(WIN32)
    set(options -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE} -DCMAKE_BUILD_TYPE=Release)
  else()
    string(JOIN " " flags ${VANTORO_SANITIZERS} ${ARGN} -g)
    set(options -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER} -DCMAKE_BUILD_TYPE=RelWithDebInfo
                "-DCMAKE_C_FLAGS=${flags}")
  endif()
  vantoro_image_library(libwebp ${webp} ${options})
  vantoro_image_library(openjpeg ${opj} ${options})

  add_library(libwebp STATIC IMPORTED GLOBAL)
  set_target_properties(libwebp PROPERTIES
    IMPORTED_LOCATION ${webp}/lib/libwebpdemux.a
    INTERFACE_INCLUDE_DIRECTORIES ${webp}/include
    INTERFACE_LINK_LIBRARIES ${webp}/lib/libwebp.a)
  add_library(webpquality STATIC ${webp}/extras/quality_estimate.c)
  target_include_directories(webpquality SYSTEM PUBLIC ${webp} ${webp}/include)
  target_compile_options(webpquality PRIVATE ${ARGN})
  target_link_libraries(webpquality PUBLIC libwebp)

  add_library(openjp2 STATIC IMPORTED GLOBAL)
  set_target_properties(openjp2 PROPERTIES
    IMPORTED_LOCATION ${opj}/lib/libopenjp2.a
    INTERFACE_INCLUDE_DIRECTORIES ${opj}/include
    INTERFACE_COMPILE_DEFINITIONS OPJ_STATIC)
  if(NOT WIN32)
    find_package(Threads REQUIRED)
    set_target_properties(openjp2 PROPERTIES INTERFACE_LINK_LIBRARIES "Threads::Threads;m")
    set_target_properties(libwebp PROPERTIES
      INTERFACE_LINK_LIBRARIES "${webp}/lib/libwebp.a;Threads::Threads;m")
  endif()
endfunction()
