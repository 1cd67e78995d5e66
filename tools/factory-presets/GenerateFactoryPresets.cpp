// Writes the factory preset files from the design table, through the same code that saves user
// presets, so the files are byte for byte what the plug-in itself writes.
// Usage: corvane-factory-presets <output folder>
#include <iostream>

#include <juce_events/juce_events.h>

#include "FactoryPresetDesigns.h"
#include "ParameterTreeHost.h"
#include "PresetManager.h"

namespace
{
void applyDesign(ParameterTreeHost& host, const FactoryPresetDesign& design)
{
    const auto values = valuesOf(design);
    for (int i = 0; i < ParameterIds::registrationOrder.size(); ++i)
        host.setPlainValue(ParameterIds::registrationOrder[i], values[(size_t)i]);
}

// A value that went through the range's normalisation may come back a little different when the
// file is loaded again; save and reload until the file no longer changes, so that loading and
// re-saving a factory preset reproduces it exactly.
bool writeStablePreset(const FactoryPresetDesign& design, const juce::File& folder)
{
    const PresetFolders onlyUserFolder{{}, folder};
    const auto file = folder.getChildFile(juce::String(design.name) + ".preset");

    auto host = std::make_unique<ParameterTreeHost>();
    applyDesign(*host, design);

    juce::String previous;
    for (int attempt = 0; attempt < 8; ++attempt)
    {
        if (!PresetManager(host->getValueTreeState(), onlyUserFolder).savePreset(design.name))
            return false;
        const auto written = file.loadFileAsString();
        if (written == previous)
            return true;
        previous = written;

        host = std::make_unique<ParameterTreeHost>();
        if (!PresetManager(host->getValueTreeState(), onlyUserFolder).loadPreset(design.name))
            return false;
    }
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: corvane-factory-presets <output folder>\n";
        return 2;
    }
    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File folder = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    if (!folder.createDirectory())
        return 1;

    for (const auto& design : factoryPresetDesigns)
        if (!writeStablePreset(design, folder))
        {
            std::cerr << "could not write a stable file for " << design.name << "\n";
            return 1;
        }
    std::cout << factoryPresetDesigns.size() << " factory presets written to " << folder.getFullPathName()
              << "\n";
    return 0;
}
