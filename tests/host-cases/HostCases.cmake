# The host cases both host test programs run (the Linux one in tests/hosting, the Windows one in
# tests/windows), and what compiling them asks of a program: the framework's VST3 SDK on its
# include path, the framework's VST3 hosting switched on and what a host test does not use switched
# off, and the built module before the program. The program defines HostPlatform (HostPlatform.h)
# for its platform; its own sources include this folder's headers by their path.

set(CORVANE_HOST_CASES_DIR "${CMAKE_CURRENT_LIST_DIR}")
set(CORVANE_HOST_DEFINITIONS
  JUCE_PLUGINHOST_VST3=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=0
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_DISPLAY_SPLASH_SCREEN=0)

function(corvane_add_host_cases target)
  file(GLOB case_sources CONFIGURE_DEPENDS "${CORVANE_HOST_CASES_DIR}/*.cpp")
  target_sources(${target} PRIVATE ${case_sources})
  get_target_property(juce_modules_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
  target_include_directories(${target} SYSTEM PRIVATE
    "${juce_modules_dir}/juce_audio_processors/format_types/VST3_SDK")
  target_compile_definitions(${target} PRIVATE ${CORVANE_HOST_DEFINITIONS})
  add_dependencies(${target} corvane_plugin_VST3)
endfunction()
