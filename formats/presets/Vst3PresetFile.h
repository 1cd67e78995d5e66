#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The bytes of a .vstpreset file that holds the given component state for the component class,
// written by the VST3 SDK's preset-file code; empty if it could not be written.
std::vector<char> vst3PresetFile(const std::array<uint32_t, 4>& componentClassId, const void* componentState,
                                 size_t size);
