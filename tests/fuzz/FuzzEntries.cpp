#include "FuzzEntries.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>

#include "EditorSettings.h"
#include "ParameterTreeHost.h"
#include "PluginProcessor.h"
#include "PresetManager.h"

namespace FuzzEntries
{
namespace
{
// One framework initialisation and one scratch folder for the whole run; the fuzzers call the
// entries millions of times. Nothing of it is destroyed: the framework's singletons made later
// would be gone before it at exit. Only the scratch folder is removed, without the framework.
struct Environment
{
    Environment() : scratch(scratchBase().getChildFile("corvane-fuzz-" + juce::Uuid().toString()))
    {
        scratch.getChildFile("factory").createDirectory();
        scratch.getChildFile("user").createDirectory();
        scratchPath() = scratch.getFullPathName().toStdString();
        std::atexit([] { std::filesystem::remove_all(scratchPath()); });
    }

    // The preset and settings readers take files; in memory they cost the fuzzers far less time.
    static juce::File scratchBase()
    {
        const juce::File memory("/dev/shm");
        return memory.isDirectory() && memory.hasWriteAccess()
                   ? memory
                   : juce::File::getSpecialLocation(juce::File::tempDirectory);
    }

    static std::string& scratchPath()
    {
        static std::string path;
        return path;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File scratch;
};

Environment& environment()
{
    static auto* instance = new Environment();
    return *instance;
}

// Every name an input brings stays in the framework's global string pool until its next garbage
// collection, which a host gets every half minute. Hundreds of inputs a second would fill it
// and charge the growing pool to whichever input comes next.
void forgetPooledNames()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void requireFiniteAndInRange(const juce::AudioProcessorValueTreeState& state)
{
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
        {
            const float value = state.getRawParameterValue(ranged->getParameterID())->load();
            const auto& range = ranged->getNormalisableRange();
            require(std::isfinite(value) && value >= range.start && value <= range.end);
        }
}

std::map<juce::String, float> valuesOf(const juce::AudioProcessorValueTreeState& state)
{
    std::map<juce::String, float> values;
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            values[ranged->getParameterID()] = state.getRawParameterValue(ranged->getParameterID())->load();
    return values;
}

AudioPluginAudioProcessor& processorForStates()
{
    environment();
    // Far too big for the stack; built once, as a host keeps its plug-in.
    static auto* processor = new AudioPluginAudioProcessor();
    return *processor;
}

// A second instance, holding whatever the input before left in it: a project reopened in a host.
AudioPluginAudioProcessor& reopenedProcessor()
{
    environment();
    static auto* processor = new AudioPluginAudioProcessor();
    return *processor;
}

struct PresetReader
{
    ParameterTreeHost host;
    PresetManager manager{host.getValueTreeState(),
                          PresetFolders{environment().scratch.getChildFile("factory"),
                                        environment().scratch.getChildFile("user")}};
};

PresetReader& presetReader()
{
    static auto* reader = new PresetReader();
    return *reader;
}

// Another host on the same folders, holding whatever the input before left in it.
PresetReader& reopeningPresetReader()
{
    static auto* reader = new PresetReader();
    return *reader;
}
} // namespace

void prepare()
{
    processorForStates();
    reopenedProcessor();
    presetReader();
    reopeningPresetReader();
}

int restoreState(const std::uint8_t* data, std::size_t size)
{
    auto* processor = &processorForStates();
    processor->setStateInformation(data, (int)juce::jmin(size, (std::size_t)std::numeric_limits<int>::max()));
    requireFiniteAndInRange(processor->getValueTreeState());

    // What the plug-in saves next must restore to the same parameter values, in the same instance
    // and in another one.
    juce::MemoryBlock saved;
    processor->getStateInformation(saved);
    const auto values = valuesOf(processor->getValueTreeState());
    processor->setStateInformation(saved.getData(), (int)saved.getSize());
    require(valuesOf(processor->getValueTreeState()) == values);
    auto& reopened = reopenedProcessor();
    reopened.setStateInformation(saved.getData(), (int)saved.getSize());
    require(valuesOf(reopened.getValueTreeState()) == values);
    forgetPooledNames();
    return 0;
}

int loadPreset(const std::uint8_t* data, std::size_t size)
{
    auto& env = environment();
    auto& host = presetReader().host;
    auto& manager = presetReader().manager;
    const auto file = env.scratch.getChildFile("user").getChildFile("Fuzz.preset");
    require(file.replaceWithData(data, size));

    manager.setCurrentPreset("Before");
    const auto before = valuesOf(host.getValueTreeState());
    const auto outcome = manager.loadPreset("Fuzz");
    requireFiniteAndInRange(host.getValueTreeState());
    require(outcome ? manager.getCurrentPreset() == "Fuzz"
                    : manager.getCurrentPreset() == "Before" && valuesOf(host.getValueTreeState()) == before);

    // What was loaded, saved as a preset, loads to the same values in another host.
    if (outcome)
    {
        require(manager.savePreset("Resaved"));
        auto& other = reopeningPresetReader();
        require(other.manager.loadPreset("Resaved"));
        require(valuesOf(other.host.getValueTreeState()) == valuesOf(host.getValueTreeState()));
    }
    forgetPooledNames();
    return 0;
}

int readSettings(const std::uint8_t* data, std::size_t size)
{
    auto& env = environment();
    const auto file = env.scratch.getChildFile("Corvane.settings");
    require(file.replaceWithData(data, size));
    {
        EditorSettings settings(file);
        settings.getWidth();
        settings.setWidth(900);
    }
    require(EditorSettings(file).getWidth() == 900);
    forgetPooledNames();
    return 0;
}
} // namespace FuzzEntries
