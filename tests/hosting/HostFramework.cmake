# corvane_host_framework: the framework's modules as a host application compiles them (VST3 and
# LV2 hosting on, no plug-in identity), compiled once for every program here that loads the built
# modules: the host tests (tests/hosting) and the instance benchmark (bench/). The copy of lilv in
# it opens folders through Lv2SearchScope.cpp, so nothing installed on the machine is ever seen.
# What links it compiles with the same configuration, so every class has one layout.

function(corvane_add_host_framework)
  if(TARGET corvane_host_framework)
    return()
  endif()
  set(modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
              juce_audio_basics juce_audio_devices juce_audio_formats juce_audio_processors juce_audio_utils)
  add_library(corvane_host_framework STATIC "${PROJECT_SOURCE_DIR}/tests/hosting/Lv2SearchScope.cpp")
  target_link_libraries(corvane_host_framework PRIVATE juce::juce_audio_utils juce::juce_audio_processors)
  if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(corvane_host_framework PRIVATE juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  endif()
  foreach(module IN LISTS modules)
    target_include_directories(corvane_host_framework INTERFACE
      $<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>)
    target_compile_definitions(corvane_host_framework INTERFACE
      $<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>)
  endforeach()
  get_target_property(juce_modules_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
  target_include_directories(corvane_host_framework SYSTEM PUBLIC
    "${juce_modules_dir}/juce_audio_processors/format_types/VST3_SDK")
  target_compile_definitions(corvane_host_framework PUBLIC
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=1
    $<IF:$<CONFIG:DEBUG>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>
    JUCE_PLUGINHOST_VST3=1
    JUCE_PLUGINHOST_LV2=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_USE_FLAC=0
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_DISPLAY_SPLASH_SCREEN=0)
  # The framework's LV2 host reads the system's LV2 folders; see Lv2SearchScope.cpp.
  set_source_files_properties("${juce_modules_dir}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp"
    TARGET_DIRECTORY corvane_host_framework PROPERTIES COMPILE_DEFINITIONS "opendir=corvaneHostTestsOpendir")
  target_link_libraries(corvane_host_framework PUBLIC juce::juce_recommended_config_flags dl)
endfunction()
