# Which way the subsystems depend: the folders each one's sources may include from besides its
# own. engine/ is a library of its own with its own include view (engine/CMakeLists.txt); the
# others compile into corvane_core, where every source sees only its subsystem's view, a set of
# folders that each hold nothing but a link to one source folder. A view holds the folders on the
# subsystem's arrows and, because their headers include further, what those see in turn: an
# include across the arrows fails to compile. The arrows.direct_includes test holds every include
# to the arrows themselves, which a view cannot tell from the ones it needs for others' headers.
#
# Only sets variables and defines functions, so the check script can include it as well.

set(CORVANE_SUBSYSTEMS engine presets resources core editor formats)
set(CORVANE_ARROWS_engine "")
set(CORVANE_ARROWS_presets "")
set(CORVANE_ARROWS_resources "")
set(CORVANE_ARROWS_core engine presets resources)
set(CORVANE_ARROWS_editor core presets resources)
set(CORVANE_ARROWS_formats core editor presets resources)

# Top-level folders of the tree that no subsystem includes from unless an arrow says so.
set(CORVANE_PROJECT_FOLDERS ${CORVANE_SUBSYSTEMS} tools tests bench)

# The folders a subsystem's sources see: its own, those on its arrows, and those theirs reach.
function(corvane_folders_seen_by subsystem out_var)
  set(seen "")
  set(pending ${subsystem})
  while(pending)
    list(POP_FRONT pending folder)
    if(NOT folder IN_LIST seen)
      list(APPEND seen ${folder})
      list(APPEND pending ${CORVANE_ARROWS_${folder}})
    endif()
  endwhile()
  set(${out_var} ${seen} PARENT_SCOPE)
endfunction()

# A directory holding nothing but a link to the source folder: the folder alone, to include from.
function(corvane_folder_root folder out_var)
  set(root "${CMAKE_BINARY_DIR}/include-views/${folder}")
  if(NOT IS_SYMLINK "${root}/${folder}")
    file(MAKE_DIRECTORY "${root}")
    file(CREATE_LINK "${PROJECT_SOURCE_DIR}/${folder}" "${root}/${folder}" SYMBOLIC)
  endif()
  set(${out_var} "${root}" PARENT_SCOPE)
endfunction()

# The include directories of a subsystem's view. The resource catalogue's headers are generated;
# CORVANE_RESOURCE_INCLUDE_DIRS names the folders that hold them.
function(corvane_include_view subsystem out_var)
  corvane_folders_seen_by(${subsystem} folders)
  set(directories "")
  foreach(folder IN LISTS folders)
    corvane_folder_root(${folder} root)
    list(APPEND directories "${root}")
    if(folder STREQUAL "resources")
      list(APPEND directories ${CORVANE_RESOURCE_INCLUDE_DIRS})
    endif()
  endforeach()
  set(${out_var} ${directories} PARENT_SCOPE)
endfunction()

# Adds a subsystem's sources to corvane_core, each compiled through the subsystem's view.
function(corvane_add_subsystem_sources subsystem)
  corvane_include_view(${subsystem} directories)
  target_sources(corvane_core PRIVATE ${ARGN})
  set_source_files_properties(${ARGN} TARGET_DIRECTORY corvane_core
                              PROPERTIES INCLUDE_DIRECTORIES "${directories}")
endfunction()

# A test that compiles tests/<subsystem>/arrows/<probe>.cpp as a source of the subsystem is
# compiled. Without MISSING it must build; with MISSING it must fail to build because that header
# is not in the view (any other failure fails the test).
function(corvane_add_arrow_probe subsystem probe)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "MISSING" "")
  set(target corvane_${subsystem}_probe_${probe})
  set(test ${subsystem}.arrows.${probe})
  corvane_include_view(${subsystem} directories)
  add_library(${target} OBJECT EXCLUDE_FROM_ALL "${PROJECT_SOURCE_DIR}/tests/${subsystem}/arrows/${probe}.cpp")
  target_include_directories(${target} PRIVATE ${directories} $<TARGET_PROPERTY:corvane_core,INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:corvane_core,COMPILE_DEFINITIONS>)
  add_dependencies(${target} corvane_resources)
  add_test(NAME ${test} COMMAND "${CMAKE_COMMAND}" --build "${CMAKE_BINARY_DIR}" --target ${target})
  # One build in the build folder at a time.
  set_tests_properties(${test} PROPERTIES RESOURCE_LOCK build_folder)
  if(arg_MISSING)
    string(REPLACE "." "\\." header "${arg_MISSING}")
    # GCC's words, then clang's.
    set_tests_properties(${test} PROPERTIES PASS_REGULAR_EXPRESSION
      "${header}: No such file or directory;'${header}' file not found")
  endif()
endfunction()
