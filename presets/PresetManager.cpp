/*
 * Keeps track of the current preset by its name and a snapshot of the parameter values it left
 * behind. Loading turns a name into a file, reads it into a tree, puts the live values of the
 * excluded parameters into that tree, applies it, and then records name and snapshot; saving and
 * deleting work on the user folder alone. Setting a name empties the snapshot, so the snapshot has
 * to be taken after the name is set. One lock guards both, while a counter lets a display notice
 * changes without taking it.
 */
#include "PresetManager.h"

#include "PresetFiles.h"

#include <cerrno>
#include <cmath>

namespace
{
const juce::String initializeName{"INITIALIZE"};

// An unsafe name and a missing file both give an empty File, which callers test against
// juce::File().
juce::File existingPresetFile(const juce::File& folder, const juce::String& name)
{
    const auto file = PresetFiles::fileFor(folder, name);
    return file.has_value() && file->existsAsFile() ? *file : juce::File();
}
} // namespace

PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state)
    : PresetManager(state, PresetFolders::locate())
{
}

// The tree type is taken once from the live state, so every preset read later is given that same
// root type whatever its file calls it.
PresetManager::PresetManager(juce::AudioProcessorValueTreeState& state, PresetFolders presetFolders)
    : valueTreeState(state), treeType(state.state.getType()), folders(std::move(presetFolders))
{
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
        // Cleared under the same lock as the name, so isModified cannot compare the new preset
        // with the old one's values.
        presetSound.clear();
    }
    // After the name, so whoever sees the new count reads the new name.
    ++nameGeneration;
}

const juce::StringArray& PresetManager::parametersLeftAloneOnLoad()
{
    static const juce::StringArray ids{"Bypass"};
    return ids;
}

// Normalised values in the processor's parameter order. No ids are stored, so two snapshots can be
// compared by index only because both skip the same parameters.
std::vector<float> PresetManager::currentSound() const
{
    std::vector<float> values;
    for (auto* parameter : valueTreeState.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (!parametersLeftAloneOnLoad().contains(ranged->getParameterID()))
                values.push_back(ranged->getValue());
    return values;
}

void PresetManager::rememberCurrentSound()
{
    // Gathered before locking, so the lock is held only for the move.
    auto sound = currentSound();
    const juce::ScopedLock lock(nameLock);
    presetSound = std::move(sound);
}

bool PresetManager::isModified() const
{
    // A millionth of a control's travel is below anything a control or a host can set on purpose,
    // but more than a value's trip through the normalised form can move it.
    constexpr float sameValue = 1.0e-6f;
    const auto sound = currentSound();
    const juce::ScopedLock lock(nameLock);
    // An empty snapshot means there is nothing to compare with; the size check keeps the loop
    // below inside both vectors.
    if (presetSound.empty() || presetSound.size() != sound.size())
        return false;
    for (size_t i = 0; i < sound.size(); ++i)
        if (std::abs(sound[i] - presetSound[i]) > sameValue)
            return true;
    return false;
}

// Presets in factory sub-folders are not listed here, though loadPreset finds them by name.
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

bool PresetManager::isFactoryPreset(const juce::String& name) const
{
    for (const auto& file : folders.factory.findChildFiles(juce::File::findFiles, false, "*"))
        if (file.getFileNameWithoutExtension() == name)
            return true;
    return false;
}

juce::File PresetManager::findPresetFile(const juce::String& name) const
{
    // A file in a factory sub-folder wins over a user preset, which wins over a file directly in
    // the factory folder.
    for (const auto& subFolder : folders.factory.findChildFiles(juce::File::findDirectories, false, "*"))
        if (const auto file = existingPresetFile(subFolder, name); file != juce::File())
            return file;

    if (const auto file = existingPresetFile(folders.user, name); file != juce::File())
        return file;

    return existingPresetFile(folders.factory, name);
}

// Directly in the factory folder any extension claims the name, so "Hall.txt" reserves "Hall"; one
// level down only a preset file does.
bool PresetManager::isFactoryName(const juce::String& name) const
{
    if (isFactoryPreset(name))
        return true;
    for (const auto& subFolder : folders.factory.findChildFiles(juce::File::findDirectories, false, "*"))
        if (existingPresetFile(subFolder, name) != juce::File())
            return true;
    return false;
}

bool PresetManager::hasUserPreset(const juce::String& name) const
{
    return existingPresetFile(folders.user, name) != juce::File();
}

// Overwrites the excluded parameters in the tree about to be applied, not in the file. If bypass
// is on and the file says 0, the tree carries 1 and bypass stays on.
void PresetManager::keepParametersLeftAlone(juce::ValueTree& tree) const
{
    static const juce::Identifier idProperty{"id"}, valueProperty{"value"}, parameterTag{"PARAM"};
    for (const auto& id : parametersLeftAloneOnLoad())
    {
        const auto* held = valueTreeState.getRawParameterValue(id);
        if (held == nullptr)
            continue;
        auto child = tree.getChildWithProperty(idProperty, id);
        // Without a child of its own the parameter would fall back to its default on loading, so
        // one is added.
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
    const auto userFile = existingPresetFile(folders.user, name);
    // If a factory sub-folder also holds the name, findPresetFile returns that file, the paths
    // differ and the answer is false.
    return userFile != juce::File() && !isFactoryPreset(name) && findPresetFile(name) == userFile;
}

PresetOutcome PresetManager::loadPreset(const juce::String& name)
{
    const auto file = findPresetFile(name);
    if (file == juce::File())
        return {PresetOutcome::Problem::notFound};

    auto read = PresetFiles::read(file, treeType, valueTreeState);
    // Refused before any parameter or the name has been touched.
    if (!read.tree.isValid())
        return {PresetOutcome::Problem::unusableFile, read.refusal};

    keepParametersLeftAlone(read.tree);
    PresetFiles::applyParameterTree(valueTreeState, read.tree);
    // The name comes first because setting it clears the snapshot. The snapshot is read back from
    // the parameters after the tree is applied, so it holds what they really took.
    setCurrentPreset(name);
    rememberCurrentSound();
    return {};
}

PresetOutcome PresetManager::savePreset(const juce::String& name)
{
    // Trimming serves this test alone; surrounding spaces stay in the name that is saved.
    if (name.trim().isEmpty())
        return {PresetOutcome::Problem::emptyName};
    if (name.length() > maximumNameLength)
        return {PresetOutcome::Problem::nameTooLong};
    const auto file = PresetFiles::fileFor(folders.user, name);
    if (!file.has_value())
        return {PresetOutcome::Problem::reservedName};
    // Must come before the write, which would replace an existing file.
    if (isFactoryName(name))
        return {PresetOutcome::Problem::factoryName};

    if (const int error = PresetFiles::write(valueTreeState, *file); error != 0)
        return {PresetOutcome::forFileError(error, PresetOutcome::Problem::notWritten)};

    setCurrentPreset(name);
    rememberCurrentSound();
    return {};
}

PresetOutcome PresetManager::deletePreset(const juce::String& name)
{
    // The path is built from the user folder directly, not through findPresetFile, so a factory
    // file of this name is never the one removed.
    const auto file = PresetFiles::fileFor(folders.user, name);
    if (!file.has_value())
        return {PresetOutcome::Problem::reservedName};
    if (const int error = PresetFiles::remove(*file); error != 0)
        return {error == EISDIR ? PresetOutcome::Problem::notDeleted
                                : PresetOutcome::forFileError(error, PresetOutcome::Problem::notDeleted)};

    setCurrentPreset({});
    return {};
}

// Save and delete share this mapping; each passes its own general problem for errors without a
// more telling cause.
PresetOutcome::Problem PresetOutcome::forFileError(int error, Problem otherwise)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return PresetOutcome::Problem::readOnlyFolder;
    // An exhausted quota is reported like a full disk. Not every platform defines EDQUOT, hence
    // the guard.
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return PresetOutcome::Problem::diskFull;
    case ENAMETOOLONG:
        return PresetOutcome::Problem::nameTooLong;
    case ENOENT:
    case ENOTDIR:
        return PresetOutcome::Problem::folderMissing;
    default:
        return otherwise;
    }
}

// There is no default case, so a compiler that checks switches over enums can point out a new
// Problem without a text.
juce::String PresetOutcome::describe() const
{
    switch (problem)
    {
    case Problem::none:
        return {};
    case Problem::notFound:
        return "PRESET NOT FOUND";
    case Problem::unusableFile:
        return GuardedReader::describe(refusal);
    case Problem::emptyName:
        return "ENTER A NAME";
    case Problem::reservedName:
        return "NAME RESERVED BY THE SYSTEM";
    case Problem::nameTooLong:
        return "NAME TOO LONG";
    case Problem::readOnlyFolder:
        return "PRESET FOLDER IS READ-ONLY";
    case Problem::diskFull:
        return "DISK FULL";
    case Problem::folderMissing:
        return "USER PRESET FOLDER IS MISSING";
    case Problem::notWritten:
        return "COULD NOT SAVE THE PRESET";
    case Problem::notDeleted:
        return "COULD NOT DELETE THE PRESET";
    case Problem::factoryName:
        return "A FACTORY PRESET HAS THIS NAME";
    }
    return {};
}
