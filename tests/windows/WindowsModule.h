#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// The Windows build's module and the files the tests compare against, as the build placed them.
// Paths are Windows paths (the build folder as seen through Wine's Z: drive).
namespace WindowsModule
{
// Corvane.vst3/Contents/x86_64-win/Corvane.vst3, the DLL itself.
inline juce::File binary()
{
    return juce::File(CORVANE_VST3_BINARY);
}

// The Corvane.vst3 bundle folder around it.
inline juce::File bundle()
{
    return binary().getParentDirectory().getParentDirectory().getParentDirectory();
}

// The one plug-in type the module holds, instantiated as a VST3 host does; nullptr if the module
// does not hold exactly one. The framework's Windows hosting opens the DLL inside the bundle, as
// Windows hosts do.
inline std::unique_ptr<juce::AudioPluginInstance> load(double rate, int block,
                                                       juce::PluginDescription* descriptionOut = nullptr)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, binary().getFullPathName());
    if (found.size() != 1)
        return nullptr;
    if (descriptionOut != nullptr)
        *descriptionOut = *found[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], rate, block, error);
    return instance;
}
} // namespace WindowsModule
