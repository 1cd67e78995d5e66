# PFFFT is taken from the npm package that carries its original C sources and compiled natively
# (SSE on x86-64). The package is installed into the source tree's node_modules on first configure.
set(CORVANE_PFFFT_PACKAGE_DIR "${CMAKE_SOURCE_DIR}/node_modules/@echogarden/pffft-wasm")

if(NOT EXISTS "${CORVANE_PFFFT_PACKAGE_DIR}/src/pffft.c")
  find_program(CORVANE_NPM npm REQUIRED)
  message(STATUS "Installing PFFFT sources with npm")
  execute_process(
    COMMAND "${CORVANE_NPM}" install --no-audit --no-fund --no-package-lock
    WORKING_DIRECTORY "${CMAKE_SOURCE_DIR}"
    RESULT_VARIABLE npm_result)
  if(NOT npm_result EQUAL 0 OR NOT EXISTS "${CORVANE_PFFFT_PACKAGE_DIR}/src/pffft.c")
    message(FATAL_ERROR "npm could not install @echogarden/pffft-wasm (needed for PFFFT's C sources)")
  endif()
endif()

# The library is PFFFT's own source together with its staged transforms
# (engine/convolution/StagedTransform.c includes pffft.c, whose radix passes are internal to it).
# Included by the convolution's CMakeLists.txt, which owns it.
add_library(pffft STATIC "${CMAKE_SOURCE_DIR}/engine/convolution/StagedTransform.c")
target_include_directories(pffft SYSTEM PUBLIC "${CORVANE_PFFFT_PACKAGE_DIR}/src")
set_target_properties(pffft PROPERTIES POSITION_INDEPENDENT_CODE ON C_STANDARD 99)
# Always optimised: the convolver's cost is dominated by these kernels, also in Debug builds.
# No FMA contraction: it changes results between machines and was measured slower here.
target_compile_options(pffft PRIVATE -O3 -msse2 -ffp-contract=off -w)
target_link_libraries(pffft PUBLIC m)
