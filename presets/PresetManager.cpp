/*
 * Turns a preset name into a file in the factory or user folder, reads, writes or removes that
 * file, and keeps the current name in step. Loading, the modified check and the delete check share
 * findPresetFile, so they agree on which file a name means; saving and deleting go through
 * userPresetFile, which looks in the user folder alone. Load, save and delete set the current name
 * last, once the file operation has succeeded. isModified compares the live parameters with a
 * cached reading of the current preset, kept fresh by file stamps. The name and that cache have
 * separate locks.
 */
#include "PresetManager.h"

#include "PresetFiles.h"

#include <cerrno>

namespace
{
const juce::String initializeName{"INITIALIZE"};

juce::File existingPresetFile(const juce::File& folder, const juce::String& name)
{
    const auto file = PresetFiles::fileFor(folder, name);
    // An empty juce::File means "none" to the callers, so a name that yields no path and a name
    // whose file does not exist look the same to them.
    return file.has_value() && file->existsAsFile() ? *file : juce::File();
}

// The preset file in `folder` whose name is `name` but for case, the first in the menu's order
// when several are; none when the folder has none.
juce::File presetFileIgnoringCase(const juce::File& folder, const juce::String& name)
{
    juce::File found;
    for (const auto& entry : juce::RangedDirectoryIterator(
             folder, false, juce::String("*") + PresetFiles::extension, juce::File::findFiles))
    {
        const auto stem = entry.getFile().getFileNameWithoutExtension();
        // A directory scan has no dependable order, so the smallest match is kept rather than the
        // first one met. With "warm" and "WARM" both present, a search for "Warm" settles on
        // "WARM", because capitals compare lower once the folded forms are equal.
        if (PresetNames::sameName(stem, name) && PresetFiles::fileFor(folder, stem).has_value() &&
            (found == juce::File() ||
             PresetNames::compareForListing(stem, found.getFileNameWithoutExtension()) < 0))
            found = entry.getFile();
    }
    return found;
}

// The exact file if there is one, else one whose name differs in case only.
juce::File presetFileIn(const juce::File& folder, const juce::String& name)
{
    const auto exact = existingPresetFile(folder, name);
    return exact != juce::File() ? exact : presetFileIgnoringCase(folder, name);
}
} // namespace

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state)
    : PresetManager(state, PresetFolders::locate())
{
}

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, PresetFolders presetFolders)
    : valueTreeState(state), treeType(state.state.getType()), folders(std::move(presetFolders))
{
    // An empty path means there is no user folder to make. Construction carries on whether or not
    // the folder could be created.
    if (folders.user != juce::File() && !folders.user.isDirectory())
        folders.user.createDirectory();
}

juce::String PresetManager::getCurrentPreset() const
{
    const juce::ScopedLock lock(nameLock);
    return currentPreset;
}

void PresetManager::setCurrentPreset(const juce::String& name)
{
    {
        const juce::ScopedLock lock(nameLock);
        currentPreset = name;
    }
    // After the name, so whoever sees the new count reads the new name.
    ++nameGeneration;
}

const juce::StringArray& PresetManager::parametersLeftAloneOnLoad()
{
    static const juce::StringArray ids{"Bypass"};
    return ids;
}

std::optional<PresetSound::Values> PresetManager::readStoredSound(const juce::File& file,
                                                                  const juce::String& name) const
{
    if (file == juce::File())
    {
        // INITIALIZE is the one name that has a sound without a file. The match is exact, so
        // another spelling without a file has nothing to compare with.
        if (name == initializeName)
            return PresetSound::defaults(valueTreeState, parametersLeftAloneOnLoad());
        return std::nullopt;
    }
    const auto read = PresetFiles::read(file, treeType, valueTreeState);
    if (!read.tree.isValid())
        return std::nullopt;
    // The same exclusion list goes into the stored, default and current sounds, so that both sides
    // of the comparison in isModified cover the same parameters.
    return PresetSound::stored(read.tree, valueTreeState, parametersLeftAloneOnLoad());
}

std::optional<PresetSound::Values> PresetManager::storedSoundOf(const juce::String& name) const
{
    // The defaults need no file, so this returns before taking the lock and leaves the cached
    // preset in place.
    if (name.isEmpty())
        return PresetSound::defaults(valueTreeState, parametersLeftAloneOnLoad());

    const juce::ScopedLock lock(storedSoundLock);
    auto& cache = storedSound;
    // Stamps are taken before the search and the reading. A change that lands in between then
    // leaves an older stamp in the cache, and the next call notices the difference and looks
    // again.
    const auto factoryStamp = FileStamp::of(folders.factory), userStamp = FileStamp::of(folders.user);
    // A new name or a changed folder can make a different file win, so the whole search is
    // repeated, not just the reading.
    if (!cache.filled || cache.name != name || cache.factoryFolder != factoryStamp ||
        cache.userFolder != userStamp)
    {
        cache = {};
        cache.name = name;
        cache.factoryFolder = factoryStamp;
        cache.userFolder = userStamp;
        cache.file = findPresetFile(name);
        cache.fileStamp = FileStamp::of(cache.file);
        cache.sound = readStoredSound(cache.file, name);
        cache.filled = true;
    }
    else if (const auto fileStamp = FileStamp::of(cache.file); fileStamp != cache.fileStamp)
    {
        // Name and folders still match, so the file found earlier stands and only its contents are
        // read again.
        cache.fileStamp = fileStamp;
        cache.sound = readStoredSound(cache.file, name);
    }
    // A failed reading is kept too, as an empty optional, so an unusable file is not parsed again
    // on each call while the stamps stay the same.
    return cache.sound;
}

bool PresetManager::isModified() const
{
    const auto stored = storedSoundOf(getCurrentPreset());
    // Without a stored sound the preset counts as unmodified.
    return stored.has_value() &&
           PresetSound::differ(PresetSound::current(valueTreeState, parametersLeftAloneOnLoad()), *stored);
}

PresetListing PresetManager::getListing() const
{
    return {FolderListing::of(folders.factory), FolderListing::of(folders.user)};
}

juce::StringArray PresetManager::factoryNamesOf(const PresetListing& listing)
{
    auto names = listing.factory.names();
    names.removeString(initializeName);
    return names;
}

juce::StringArray PresetManager::getFactoryPresets() const
{
    auto names = PresetFiles::listNames(folders.factory);
    names.removeString(initializeName);
    return names;
}

juce::StringArray PresetManager::getUserPresets() const
{
    return PresetFiles::listNames(folders.user);
}

// Compares the name exactly as given, unlike isFactoryName, which tidies it, ignores case and also
// looks in the sub-folders.
bool PresetManager::isFactoryPreset(const juce::String& name) const
{
    for (const auto& file : folders.factory.findChildFiles(juce::File::findFiles, false, "*"))
        if (file.getFileNameWithoutExtension() == name)
            return true;
    return false;
}

juce::Array<juce::File> PresetManager::searchedFolders() const
{
    // A file in a factory sub-folder wins over a user preset, which wins over a file directly in
    // the factory folder.
    auto searched = folders.factory.findChildFiles(juce::File::findDirectories, false, "*");
    searched.add(folders.user);
    searched.add(folders.factory);
    return searched;
}

juce::File PresetManager::findPresetFile(const juce::String& name) const
{
    const auto searched = searchedFolders();
    // Exact spelling is tried in all the folders before case is ignored in any. For "Pad", a "Pad"
    // directly in the factory folder therefore wins over a "PAD" in the user folder, although the
    // user folder is searched earlier.
    for (const auto& folder : searched)
        if (const auto file = existingPresetFile(folder, name); file != juce::File())
            return file;
    for (const auto& folder : searched)
        if (const auto file = presetFileIgnoringCase(folder, name); file != juce::File())
            return file;
    return {};
}

juce::File PresetManager::userPresetFile(const juce::String& name) const
{
    // Tidied here, so callers may pass a name as typed.
    return presetFileIn(folders.user, PresetNames::tidied(name));
}

bool PresetManager::isFactoryName(const juce::String& typed) const
{
    const auto name = PresetNames::tidied(typed);
    for (const auto& file : folders.factory.findChildFiles(juce::File::findFiles, false, "*"))
        if (PresetNames::sameName(file.getFileNameWithoutExtension(), name))
            return true;
    // In the sub-folders only preset files count, while directly in the factory folder a file with
    // any extension claims its name.
    for (const auto& subFolder : folders.factory.findChildFiles(juce::File::findDirectories, false, "*"))
        if (presetFileIn(subFolder, name) != juce::File())
            return true;
    return false;
}

bool PresetManager::hasUserPreset(const juce::String& name) const
{
    return userPresetFile(name) != juce::File();
}

juce::String PresetManager::userPresetNamed(const juce::String& name) const
{
    const auto file = userPresetFile(name);
    return file != juce::File() ? file.getFileNameWithoutExtension() : juce::String();
}

// Overwrites the entries of these parameters in a tree just read with their live values, so that
// applying the tree sets them to what they already are. It has to run after the file is read and
// before the tree is applied.
void PresetManager::keepParametersLeftAlone(juce::ValueTree& tree) const
{
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"}, parameterTag{"PARAM"};
    for (const auto& id : parametersLeftAloneOnLoad())
    {
        const auto* held = valueTreeState.getRawParameterValue(id);
        if (held == nullptr)
            continue;
        auto child = tree.getChildWithProperty(idProperty, id);
        // A file may lack the entry. One is added, since a parameter missing from the tree would
        // take its default when the tree is applied.
        if (!child.isValid())
        {
            child = juce::ValueTree(parameterTag);
            child.setProperty(idProperty, id, nullptr);
            tree.appendChild(child, nullptr);
        }
        // As a number, the way the framework itself keeps parameter values in the tree.
        child.setProperty(valueProperty, (double)held->load(), nullptr);
    }
}

bool PresetManager::isDeletable(const juce::String& name) const
{
    const auto userFile = userPresetFile(name);
    // The last test compares whole paths: if a factory sub-folder also holds "Pad", findPresetFile
    // returns that file and the user's "Pad" is not deletable by this name.
    return userFile != juce::File() && !isFactoryPreset(name) && findPresetFile(name) == userFile;
}

PresetOutcome PresetManager::loadPreset(const juce::String& name)
{
    const auto file = findPresetFile(name);
    if (file == juce::File())
        return {PresetOutcome::Problem::notFound};

    auto read = PresetFiles::read(file, treeType, valueTreeState);
    if (!read.tree.isValid())
        return {PresetOutcome::Problem::unusableFile, read.refusal};

    // Both ways to fail are behind us here, so a refused file leaves the parameters and the
    // current name untouched.
    keepParametersLeftAlone(read.tree);
    PresetFiles::applyParameterTree(valueTreeState, read.tree);
    setCurrentPreset(file.getFileNameWithoutExtension());
    return {};
}

PresetOutcome PresetManager::savePreset(const juce::String& typed)
{
    const auto name = PresetNames::tidied(typed);
    // The user's own preset of that name keeps its file and its spelling; one named before names
    // were limited in length can still be saved again.
    auto file = userPresetFile(name);
    const auto problem = PresetNames::problemForSaving(name);
    // problemForSaving tests the length before the characters and reserved names, so a
    // 70-character name reports nameTooLong first. That one refusal is waived when the user folder
    // already has the file.
    const bool longButExisting = problem == PresetOutcome::Problem::nameTooLong && file != juce::File();
    if (problem != PresetOutcome::Problem::none && !longButExisting)
        return {problem};
    // Applies even when a user preset of this name already exists.
    if (isFactoryName(name))
        return {PresetOutcome::Problem::factoryName};

    if (file == juce::File())
        file = PresetFiles::fileFor(folders.user, name).value_or(juce::File());
    // Still empty means that fileFor gave no path for the name, so there is nothing to write to.
    if (file == juce::File())
        return {PresetOutcome::Problem::reservedName};

    if (const int error = PresetFiles::write(valueTreeState, file); error != 0)
        return {PresetOutcome::forFileError(error, PresetOutcome::Problem::notWritten)};

    // The file's spelling wins over the typed one: saving "warm pad" over "Warm Pad.preset" makes
    // the current name "Warm Pad".
    setCurrentPreset(file.getFileNameWithoutExtension());
    return {};
}

PresetOutcome PresetManager::deletePreset(const juce::String& name)
{
    auto file = userPresetFile(name);
    if (file == juce::File())
    {
        // userPresetFile finds only regular files. The path is built anyway and handed to
        // PresetFiles::remove, so that a missing file can count as removed while a folder of that
        // name is reported as a failure.
        const auto named = PresetFiles::fileFor(folders.user, name);
        if (!named.has_value())
            return {PresetOutcome::Problem::reservedName};
        file = *named;
    }
    if (const int error = PresetFiles::remove(file); error != 0)
        return {error == EISDIR ? PresetOutcome::Problem::notDeleted
                                : PresetOutcome::forFileError(error, PresetOutcome::Problem::notDeleted)};

    // With the name empty, isModified compares with the defaults from here on.
    setCurrentPreset({});
    return {};
}
