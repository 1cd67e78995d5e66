#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

#include "GuardedReader.h"
#include "PresetFolders.h"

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
        notDeleted,
        factoryName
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

    // Writes the user preset file, replacing one of the same name (the editor asks first, see
    // hasUserPreset). The name of a factory preset is refused: a user file of that name would be
    // found first and hide the factory one for good. On failure the current name stays as it was
    // and the outcome names the cause.
    PresetOutcome savePreset(const juce::String& name);

    // True when a user preset file of exactly this name exists, so saving would replace it.
    bool hasUserPreset(const juce::String& name) const;

    // True when the name belongs to a factory preset: a file directly in the factory folder or a
    // preset in one of its sub-folders.
    bool isFactoryName(const juce::String& name) const;

    // True when a parameter other than those presets leave alone differs from the values the last
    // load or save of the current preset left; false when no preset was loaded or saved since the
    // current name was last set from outside (a restored project: nothing to compare with).
    bool isModified() const;

    // Takes the current values as the current preset's sound, for callers that set the name and
    // the parameters themselves (a restored project whose sound is the named preset's).
    void rememberCurrentSound();

    // Parameters that a preset never changes when it is loaded: the bypass switch belongs to the
    // session, not to the sound. The files keep the value they were saved with.
    static const juce::StringArray& parametersLeftAloneOnLoad();

    // Removes the user preset file and clears the current name. A missing file counts as removed.
    // On failure (unsafe name, a folder of that name, a read-only folder) the name is kept.
    PresetOutcome deletePreset(const juce::String& name);

    // Longest preset name accepted for saving, in characters: file names stay well inside every
    // system's limits, also inside the deepest Windows documents folder.
    static constexpr int maximumNameLength = 128;

    const PresetFolders& getFolders() const noexcept { return folders; }

  private:
    juce::File findPresetFile(const juce::String& name) const;
    void keepParametersLeftAlone(juce::ValueTree& tree) const;
    std::vector<float> currentSound() const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier treeType;
    const PresetFolders folders;

    mutable juce::CriticalSection nameLock;
    juce::String currentPreset;
    std::atomic<std::uint32_t> nameGeneration{0};
    std::vector<float> presetSound; // empty: nothing to compare with
};
