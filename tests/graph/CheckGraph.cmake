# Checks that the project's libraries link one another as docs/building.md draws, no more and
# no less:
#   cmake -DSOURCE_DIR=<tree> -DSCRATCH_DIR=<empty folder> [-DPROJECT_INCLUDE=<file>] -P CheckGraph.cmake
# Configures the tree (without tests and benchmarks) with --graphviz and reads every edge between
# two of the libraries below. PROJECT_INCLUDE is given to that configure as CMAKE_PROJECT_INCLUDE,
# to add a crossing the check must refuse.

cmake_minimum_required(VERSION 3.22)

# The Layout: each library and the project libraries it links directly.
set(libraries pffft corvane_convolution corvane_framework corvane_resources corvane_engine corvane_presets
              corvane_core corvane_editor corvane_plugin)
set(uses_pffft "")
set(uses_corvane_convolution pffft)
set(uses_corvane_framework "")
set(uses_corvane_resources "")
set(uses_corvane_engine corvane_convolution corvane_framework)
set(uses_corvane_presets corvane_framework)
set(uses_corvane_core corvane_engine corvane_presets corvane_resources corvane_framework)
set(uses_corvane_editor corvane_core corvane_presets corvane_resources corvane_framework)
set(uses_corvane_plugin corvane_editor corvane_core)

file(REMOVE_RECURSE "${SCRATCH_DIR}")
set(extra "")
if(PROJECT_INCLUDE)
  set(extra "-DCMAKE_PROJECT_INCLUDE=${PROJECT_INCLUDE}")
endif()
execute_process(
  COMMAND "${CMAKE_COMMAND}" -S "${SOURCE_DIR}" -B "${SCRATCH_DIR}" -G Ninja --log-level=ERROR
          -DCORVANE_BUILD_TESTS=OFF -DCORVANE_BUILD_BENCH=OFF "--graphviz=${SCRATCH_DIR}/graph/links.dot" ${extra}
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "configuring ${SOURCE_DIR} failed:\n${output}")
endif()

# CMake names the nodes ("node7" [ label = "corvane_core" ...]) and draws edges between the names
# ("node7" -> "node3"), one per line.
file(STRINGS "${SCRATCH_DIR}/graph/links.dot" lines)
set(edges "")
foreach(line IN LISTS lines)
  if(line MATCHES "^[ \t]*\"(node[0-9]+)\" \\[ label = \"([^\"]+)\"")
    set(name_${CMAKE_MATCH_1} "${CMAKE_MATCH_2}")
  elseif(line MATCHES "^[ \t]*\"(node[0-9]+)\" -> \"(node[0-9]+)\"")
    list(APPEND edges "${CMAKE_MATCH_1}|${CMAKE_MATCH_2}")
  endif()
endforeach()

set(found "")
foreach(edge IN LISTS edges)
  string(REPLACE "|" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  set(from "${name_${from}}")
  set(to "${name_${to}}")
  if(from IN_LIST libraries AND to IN_LIST libraries)
    list(APPEND found "${from}->${to}")
  endif()
endforeach()
list(REMOVE_DUPLICATES found)

set(problems "")
foreach(library IN LISTS libraries)
  foreach(used IN LISTS uses_${library})
    if(NOT "${library}->${used}" IN_LIST found)
      list(APPEND problems "${library} does not link ${used}, which the Layout draws")
    endif()
  endforeach()
endforeach()
foreach(edge IN LISTS found)
  string(REPLACE "->" ";" ends "${edge}")
  list(GET ends 0 from)
  list(GET ends 1 to)
  if(NOT to IN_LIST uses_${from})
    list(APPEND problems "${from} links ${to}, which the Layout does not draw")
  endif()
endforeach()

list(LENGTH found count)
if(problems)
  string(JOIN "\n  " listed ${problems})
  message(FATAL_ERROR "The link graph differs from the Layout:\n  ${listed}")
endif()
message(STATUS "${count} links between the libraries, as the Layout draws them")
