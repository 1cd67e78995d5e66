#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/PresetFolders.h"

// Lists, loads, saves and deletes preset files and remembers the current preset's name.
// Threads: the message thread calls everything; the host may call getCurrentPreset and
// setCurrentPreset from its own thread while it saves or restores state, so the name alone is
// guarded. The audio thread never calls in.
// Every file operation stays directly inside the factory and user folders: names that could
// point elsewhere (see PresetFiles::isSafeName) find nothing and write nothing.
class PresetManager
{
public:
    // Folders of the current environment (PresetFolders::locate).
    explicit PresetManager(juce::AudioProcessorValueTreeState& state);
    PresetManager(juce::AudioProcessorValueTreeState& state, PresetFolders folders);

    juce::String getCurrentPreset() const;
    void setCurrentPreset(const juce::String& name);

    // Natural order; "INITIALIZE" is left out because the editor always lists it first.
    juce::StringArray getFactoryPresets() const;
    juce::StringArray getUserPresets() const;

    // True if any file directly in the factory folder, whatever its extension, has this name.
    bool isFactoryPreset(const juce::String& name) const;

    // Looks in the factory folder's sub-folders, then the user folder, then the factory folder.
    // Returns false, changing nothing, when no file is found or the file is not a preset.
    bool loadPreset(const juce::String& name);

    // Writes the user preset file, replacing one of the same name. Returns false when the file
    // could not be written or the name is unsafe; the current name then stays as it was.
    bool savePreset(const juce::String& name);

    // Removes the user preset file and clears the current name. A missing file counts as removed.
    // Returns false, keeping the name, when the name is unsafe or the file could not be removed.
    bool deletePreset(const juce::String& name);

    const PresetFolders& getFolders() const noexcept { return folders; }

private:
    juce::File findPresetFile(const juce::String& name) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier treeType;
    const PresetFolders folders;

    mutable juce::CriticalSection nameLock;
    juce::String currentPreset;
};
