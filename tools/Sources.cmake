# Source lists by folder, so that a new unit needs no edit of the build.
# Files ending in Win32.cpp build only for Windows, Posix.cpp only elsewhere.
function(vantoro_sources out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.cpp)
    foreach(f ${found})
      if(WIN32 AND f MATCHES "Posix\\.cpp$")
        continue()
      endif()
      if(NOT WIN32 AND f MATCHES "Win32\\.cpp$")
        continue()
      endif()
      list(APPEND result ${f})
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# The headers a programmer reusing the library gets; the seam's internal
# headers stay out.
set(VANTORO_PRIVATE_HEADERS StandIns.h PlatformFiles.h PlatformFlush.h PlatformPathLock.h
    # the dialogs' control kinds and resource numbers, used inside the library only
    TavexDialogKinds.h TavexDialogList.h TavexDllResource.h
    # the conditions a copy of a tree makes for itself
    CConditionCopies.h
    # the plug-in's menu helpers: built into the plug-in, not the library
    MenuHelpers.h)
function(vantoro_public_headers out)
  set(result)
  foreach(dir ${ARGN})
    file(GLOB found CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    foreach(f ${found})
      get_filename_component(name ${f} NAME)
      if(NOT name IN_LIST VANTORO_PRIVATE_HEADERS)
        list(APPEND result ${f})
      endif()
    endforeach()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()
