#pragma once

#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include "presets/GuardedReader.h"
#include "presets/PresetFolders.h"

// What became of a load, save or delete. Converts to true when it succeeded.
struct PresetOutcome
{
    enum class Problem
    {
        none,
        notFound,
        unusableFile,
        emptyName,
        reservedName,
        nameTooLong,
        readOnlyFolder,
        diskFull,
        folderMissing,
        notWritten,
        notDeleted
    };

    Problem problem = Problem::none;
    GuardedReader::Refusal refusal = GuardedReader::Refusal::none; // why a file was unusable

    operator bool() const noexcept { return problem == Problem::none; }

    // The cause in the editor's words (upper case); empty on success.
    juce::String describe() const;

    // The problem a system error number (errno) of a file operation stands for.
    static Problem forFileError(int error, Problem otherwise);
};

// Lists, loads, saves and deletes preset files and remembers the current preset's name: the one
// place that knows what is loaded, whoever loaded it (the preset bar, a host restoring state or
// applying a host preset). Threads: the message thread calls everything; the host may call
// getCurrentPreset and setCurrentPreset from its own thread while it saves or restores state, so
// the name alone is guarded. The audio thread never calls in.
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

    // Counts every setting of the current name (a load, save, delete or restore, also of the same
    // name again). A window showing the name compares it with the count it last showed and reads
    // the name again when it moved, on any thread's change, without a callback into the window.
    std::uint32_t getCurrentPresetGeneration() const noexcept { return nameGeneration.load(); }

    // Natural order; "INITIALIZE" is left out because the editor always lists it first.
    juce::StringArray getFactoryPresets() const;
    juce::StringArray getUserPresets() const;

    // True if any file directly in the factory folder, whatever its extension, has this name.
    bool isFactoryPreset(const juce::String& name) const;

    // True when `name` is what loadPreset would read from the user folder, so deleting it removes
    // exactly that preset: not a factory name, and not shadowed by a factory sub-folder.
    bool isDeletable(const juce::String& name) const;

    // Looks in the factory folder's sub-folders, then the user folder, then the factory folder.
    // Changes nothing when no file is found or the file does not parse; parameters whose values
    // are missing or unusable take their defaults.
    PresetOutcome loadPreset(const juce::String& name);

    // Writes the user preset file, replacing one of the same name. On failure the current name
    // stays as it was and the outcome names the cause.
    PresetOutcome savePreset(const juce::String& name);

    // Removes the user preset file and clears the current name. A missing file counts as removed.
    // On failure (unsafe name, a folder of that name, a read-only folder) the name is kept.
    PresetOutcome deletePreset(const juce::String& name);

    // Longest preset name accepted for saving, in characters: file names stay well inside every
    // system's limits, also inside the deepest Windows documents folder.
    static constexpr int maximumNameLength = 128;

    const PresetFolders& getFolders() const noexcept { return folders; }

  private:
    juce::File findPresetFile(const juce::String& name) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier treeType;
    const PresetFolders folders;

    mutable juce::CriticalSection nameLock;
    juce::String currentPreset;
    std::atomic<std::uint32_t> nameGeneration{0};
};
