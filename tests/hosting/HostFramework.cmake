# corvane_host_framework: the framework's modules as a host application compiles them (VST3 and
# LV2 hosting on, no plug-in identity), compiled once for every program here that loads the built
# modules: the host tests (tests/hosting) and the instance benchmark (bench/). The copy of lilv in
# it opens folders through Lv2SearchScope.cpp, so nothing installed on the machine is ever seen.

include("${PROJECT_SOURCE_DIR}/tests/host-cases/HostCases.cmake")

function(corvane_add_host_framework)
  if(TARGET corvane_host_framework)
    return()
  endif()
  corvane_add_framework_library(corvane_host_framework
    MODULES juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
            juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils
    DEFINITIONS ${CORVANE_HOST_DEFINITIONS} JUCE_PLUGINHOST_LV2=1 JUCE_STANDALONE_APPLICATION=1)
  target_sources(corvane_host_framework PRIVATE "${PROJECT_SOURCE_DIR}/tests/hosting/Lv2SearchScope.cpp")
  get_target_property(juce_modules_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
  target_include_directories(corvane_host_framework SYSTEM PUBLIC
    "${juce_modules_dir}/juce_audio_processors/format_types/VST3_SDK")
  # The framework's LV2 host reads the system's LV2 folders; see Lv2SearchScope.cpp.
  set_source_files_properties("${juce_modules_dir}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
    TARGET_DIRECTORY corvane_host_framework PROPERTIES COMPILE_DEFINITIONS "opendir=corvaneHostTestsOpendir")
  target_link_libraries(corvane_host_framework PUBLIC dl)
endfunction()
