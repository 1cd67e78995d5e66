# corvane_add_framework_library(<target> MODULES <module>... DEFINITIONS <definition>...): a static
# library of the framework's modules (all of them: the ones a program calls and every one those
# depend on), compiled once with the definitions given and the framework's recommended
# configuration flags. The definitions are public: what links the library compiles its headers
# with the same configuration, so every class has one layout, and sees the modules' headers and
# definitions as if it linked the modules themselves. The plug-in's framework
# (formats/CMakeLists.txt) is one; the host programs' (tests/hosting/HostFramework.cmake) another.

function(corvane_add_framework_library target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "MODULES;DEFINITIONS")
  add_library(${target} STATIC)
  list(TRANSFORM arg_MODULES PREPEND juce:: OUTPUT_VARIABLE module_targets)
  target_link_libraries(${target} PRIVATE ${module_targets})
  # The image decoders Debian's framework takes from the system (what juce_add_plugin links into a
  # plug-in's shared code).
  if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(${target} PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  endif()
  foreach(module IN LISTS arg_MODULES)
    target_include_directories(${target} INTERFACE $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  target_compile_definitions(${target} PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    ${arg_DEFINITIONS})
  target_link_libraries(${target} PUBLIC juce::juce_recommended_config_flags)
endfunction()
