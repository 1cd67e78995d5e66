# corvane_windows_image_libraries: static libpng, libjpeg and zlib for MinGW-w64, the libraries
# the framework's image decoders call. Debian's JUCE does not carry its own copies, so
# tools/windows/image-libraries.sh builds libpng and libjpeg from Debian's source packages (once
# per folder, at the first configure); zlib comes from Debian's MinGW package.

if(TARGET corvane_windows_image_libraries)
  return()
endif()

set(CORVANE_WINDOWS_IMAGE_LIBRARIES_DIR "${CMAKE_BINARY_DIR}/image-libraries" CACHE PATH
    "Work folder of the MinGW builds of libpng and libjpeg (default: image-libraries in the build folder)")
set(_corvane_image_prefix "${CORVANE_WINDOWS_IMAGE_LIBRARIES_DIR}/prefix")

if(NOT EXISTS "${_corvane_image_prefix}/.corvane-image-libraries")
  message(STATUS "Corvane: building libpng and libjpeg for MinGW in ${CORVANE_WINDOWS_IMAGE_LIBRARIES_DIR}")
  execute_process(
    COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../tools/windows/image-libraries.sh" "${CORVANE_WINDOWS_IMAGE_LIBRARIES_DIR}"
    RESULT_VARIABLE _corvane_image_result)
  if(NOT _corvane_image_result EQUAL 0)
    message(FATAL_ERROR "tools/windows/image-libraries.sh failed (${_corvane_image_result})")
  endif()
endif()

find_library(CORVANE_MINGW_ZLIB NAMES libz.a PATHS /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH REQUIRED)

add_library(corvane_windows_image_libraries INTERFACE)
target_include_directories(corvane_windows_image_libraries SYSTEM INTERFACE "${_corvane_image_prefix}/include")
# libpng needs zlib, so zlib comes last on the link line.
target_link_libraries(corvane_windows_image_libraries INTERFACE
  "${_corvane_image_prefix}/lib/libpng.a"
  "${_corvane_image_prefix}/lib/libjpeg.a"
  "${CORVANE_MINGW_ZLIB}")
