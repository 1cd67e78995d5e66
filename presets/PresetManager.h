#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "FileStamp.h"
#include "FolderListing.h"
#include "PresetFolders.h"
#include "PresetNames.h"
#include "PresetOutcome.h"
#include "PresetSound.h"

// Lists, loads, saves and deletes preset files and remembers the current preset's name: the one
// place that knows what is loaded, whoever loaded it (the preset bar, a host restoring state or
// applying a host preset). Threads: the message thread calls everything; the host may call
// getCurrentPreset and setCurrentPreset from its own thread while it saves or restores state, so
// the name alone is guarded. The audio thread never calls in.
// Every file operation stays directly inside the factory and user folders: names that could
// point elsewhere (see PresetFiles::isSafeName) find nothing and write nothing.
// Names are found as they are spelled first; a name no file has exactly finds a file whose name
// differs in case only (PresetNames::sameName), so a preset named on a system that ignores case
// still loads, and saving replaces that file instead of adding a look-alike.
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

    // The menu's order (PresetNames::sortForListing); "INITIALIZE" is left out because the editor
    // always lists it first.
    juce::StringArray getFactoryPresets() const;
    juce::StringArray getUserPresets() const;

    // Both folders as they are now, with each file's stamp: what the menu compares with the
    // listing it shows when it opens. Reads no preset file.
    PresetListing getListing() const;

    // The factory names of a listing, in its order, without "INITIALIZE".
    static juce::StringArray factoryNamesOf(const PresetListing& listing);

    // True if any file directly in the factory folder, whatever its extension, has exactly this name.
    bool isFactoryPreset(const juce::String& name) const;

    // True when `name` is what loadPreset would read from the user folder, so deleting it removes
    // exactly that preset: not a factory name, and not shadowed by a factory sub-folder.
    bool isDeletable(const juce::String& name) const;

    // Looks in the factory folder's sub-folders, then the user folder, then the factory folder.
    // Changes nothing when no file is found or the file does not parse; parameters whose values
    // are missing or unusable take their defaults. The current name becomes the file's name.
    PresetOutcome loadPreset(const juce::String& name);

    // Writes the user preset file under the tidied name (PresetNames::tidied), replacing the user
    // preset of the same name (PresetNames::sameName: the editor asks first, see hasUserPreset)
    // in its own file. Names PresetNames::problemForSaving refuses (but for the length of an
    // existing user preset's name) are refused, and so is the name of a factory preset in any
    // case: a user file of that name would be found first and hide the factory one for good. On
    // failure the current name stays as it was and the outcome names the cause.
    PresetOutcome savePreset(const juce::String& name);

    // True when a user preset of this name (PresetNames::sameName) exists, so saving would replace it.
    bool hasUserPreset(const juce::String& name) const;

    // The name of the user preset saving `name` would replace, as its file spells it; empty when none.
    juce::String userPresetNamed(const juce::String& name) const;

    // True when the tidied name, ignoring case, belongs to a factory preset: a file directly in
    // the factory folder or a preset in one of its sub-folders.
    bool isFactoryName(const juce::String& name) const;

    // True when a parameter other than those presets leave alone differs (PresetSound::differ)
    // from what the current preset's file stores, however the sound got there: no name compares
    // with the defaults (a fresh instance shows INITIALIZE), and so does "INITIALIZE" where no
    // file of that name exists. False for a name with no readable file: nothing to compare with.
    // The file is read again only when it or the folders change.
    bool isModified() const;

    // Parameters that a preset never changes when it is loaded: the bypass switch belongs to the
    // session, not to the sound. The files keep the value they were saved with.
    static const juce::StringArray& parametersLeftAloneOnLoad();

    // Removes the user preset file and clears the current name. A missing file counts as removed.
    // On failure (unsafe name, a folder of that name, a read-only folder) the name is kept.
    PresetOutcome deletePreset(const juce::String& name);

    // Longest preset name accepted for saving, in characters.
    static constexpr int maximumNameLength = PresetNames::maximumLength;

    const PresetFolders& getFolders() const noexcept { return folders; }

  private:
    juce::Array<juce::File> searchedFolders() const;
    juce::File findPresetFile(const juce::String& name) const;
    juce::File userPresetFile(const juce::String& name) const;
    void keepParametersLeftAlone(juce::ValueTree& tree) const;
    std::optional<PresetSound::Values> storedSoundOf(const juce::String& name) const;
    std::optional<PresetSound::Values> readStoredSound(const juce::File& file,
                                                       const juce::String& name) const;

    juce::AudioProcessorValueTreeState& valueTreeState;
    const juce::Identifier treeType;
    const PresetFolders folders;

    mutable juce::CriticalSection nameLock;
    juce::String currentPreset;
    std::atomic<std::uint32_t> nameGeneration{0};

    // The stored sound last read, with what it was found and read from: the name, both folders'
    // stamps (a file added, removed or renamed changes its folder's) and the file's own stamp.
    struct StoredSoundCache
    {
        bool filled = false;
        juce::String name;
        FileStamp factoryFolder, userFolder, fileStamp;
        juce::File file;
        std::optional<PresetSound::Values> sound;
    };
    mutable juce::CriticalSection storedSoundLock;
    mutable StoredSoundCache storedSound;
};
