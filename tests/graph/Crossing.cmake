# A link the Layout forbids, for the graph check to refuse: the preset files using the processor.
# Loaded as CMAKE_PROJECT_INCLUDE, so it runs once every folder has declared its targets.
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL target_link_libraries corvane_presets PUBLIC corvane_core)
