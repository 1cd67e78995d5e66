# Checks every include in the subsystems' sources under SOURCE_DIR against the arrows of
# cmake/Arrows.cmake: a project header must come from the file's own folder or one on its arrows,
# named from the top of the tree ("core/Parameters.h"), never by a relative path.
#   cmake -DSOURCE_DIR=<tree> -P cmake/CheckIncludeArrows.cmake
# Lists every include that crosses the arrows and fails if there is one.

cmake_minimum_required(VERSION 3.22)
include("${CMAKE_CURRENT_LIST_DIR}/Arrows.cmake")

set(crossings "")
set(checked 0)
foreach(subsystem IN LISTS CORVANE_SUBSYSTEMS)
  set(allowed ${subsystem} ${CORVANE_ARROWS_${subsystem}})
  file(GLOB_RECURSE sources "${SOURCE_DIR}/${subsystem}/*.h" "${SOURCE_DIR}/${subsystem}/*.cpp"
       "${SOURCE_DIR}/${subsystem}/*.c")
  list(SORT sources)
  foreach(source IN LISTS sources)
    file(RELATIVE_PATH name "${SOURCE_DIR}" "${source}")
    get_filename_component(source_dir "${source}" DIRECTORY)
    file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<][^\">]+[\">]")
    foreach(line IN LISTS lines)
      math(EXPR checked "${checked} + 1")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*$" "\\1" delimiter "${line}")
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*([\"<])([^\">]+)[\">].*$" "\\2" header "${line}")
      string(FIND "${header}" "/" slash)
      if(slash EQUAL -1)
        # A bare name: a system header, or a file beside the source.
        if(delimiter STREQUAL "\"" AND NOT EXISTS "${source_dir}/${header}")
          list(APPEND crossings "${name}: \"${header}\" names no folder")
        endif()
        continue()
      endif()
      string(SUBSTRING "${header}" 0 ${slash} folder)
      if(folder STREQUAL "." OR folder STREQUAL "..")
        list(APPEND crossings "${name}: \"${header}\" is a relative path")
      elseif(folder IN_LIST CORVANE_PROJECT_FOLDERS AND NOT folder IN_LIST allowed)
        string(JOIN ", " may_use ${allowed})
        list(APPEND crossings "${name}: ${subsystem} -> ${folder} in \"${header}\" (${subsystem} may use ${may_use})")
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH crossings count)
if(count GREATER 0)
  string(JOIN "\n  " listed ${crossings})
  message(FATAL_ERROR "${count} includes cross the arrows:\n  ${listed}")
endif()
message(STATUS "${checked} includes follow the arrows")
