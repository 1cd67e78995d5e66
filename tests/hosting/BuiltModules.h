#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Where the build put the plug-in modules, and loading them as a host would.
namespace BuiltModules
{
// The VST3 binary lives in Corvane.vst3/Contents/<architecture>.
inline juce::File vst3Bundle()
{
    return juce::File(CORVANE_VST3_BINARY_DIR).getParentDirectory().getParentDirectory();
}

inline juce::File lv2Bundle()
{
    return juce::File(CORVANE_LV2_BUNDLE);
}

// The one plug-in type the module or identifier holds, instantiated; nullptr if there is not
// exactly one. The type's description is copied to descriptionOut when given.
inline std::unique_ptr<juce::AudioPluginInstance>
instantiate(juce::AudioPluginFormat& format, const juce::String& identifier, double rate, int block,
            juce::PluginDescription* descriptionOut = nullptr)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, identifier);
    if (found.size() != 1)
        return nullptr;
    if (descriptionOut != nullptr)
        *descriptionOut = *found[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription(*found[0], rate, block, error);
    EXPECT_TRUE(error.isEmpty()) << error;
    return instance;
}

inline std::unique_ptr<juce::AudioPluginInstance> loadVst3(double rate, int block)
{
    juce::VST3PluginFormat format;
    return instantiate(format, vst3Bundle().getFullPathName(), rate, block);
}

inline const juce::String lv2Uri{"https://quenmark.com/plugins/corvane"};

// The LV2 host finds plug-ins by URI on its search path, which must hold the built bundle.
inline std::unique_ptr<juce::AudioPluginInstance> loadLv2(double rate, int block)
{
    juce::LV2PluginFormat format;
    format.searchPathsForPlugins(juce::FileSearchPath(lv2Bundle().getParentDirectory().getFullPathName()),
                                 true, false);
    auto instance = instantiate(format, lv2Uri, rate, block);
    if (instance != nullptr)
        instance->setPlayConfigDetails(2, 2, rate, block);
    return instance;
}

// Hosts list the parameters in their own order (the LV2 host sorts its ports), so tests find
// them by name.
inline juce::AudioProcessorParameter* parameterNamed(juce::AudioProcessor& processor,
                                                     const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName(64) == name)
            return parameter;
    ADD_FAILURE() << "no parameter named " << name;
    return nullptr;
}

enum class Format
{
    vst3,
    lv2
};

inline const char* nameOf(Format format)
{
    return format == Format::vst3 ? "VST3" : "LV2";
}

inline std::unique_ptr<juce::AudioPluginInstance> load(Format format, double rate, int block)
{
    return format == Format::vst3 ? loadVst3(rate, block) : loadLv2(rate, block);
}
} // namespace BuiltModules
