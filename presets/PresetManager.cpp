#include "presets/PresetManager.h"

#include "presets/PresetFiles.h"

namespace
{
const juce::String initializeName{"INITIALIZE"};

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
    const juce::ScopedLock lock(nameLock);
    currentPreset = name;
}

juce::StringArray PresetManager::getFactoryPresets() const
{
    auto names = PresetFiles::listNames(folders.factory);
    names.removeString(initializeName);
    return names;
}

juce::StringArray PresetManager::getUserPresets() const { return PresetFiles::listNames(folders.user); }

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

bool PresetManager::loadPreset(const juce::String& name)
{
    const auto file = findPresetFile(name);
    if (file == juce::File())
        return false;

    const auto tree = PresetFiles::read(file, treeType, valueTreeState);
    if (!tree.isValid())
        return false;

    valueTreeState.replaceState(tree);
    setCurrentPreset(name);
    return true;
}

bool PresetManager::savePreset(const juce::String& name)
{
    const auto file = PresetFiles::fileFor(folders.user, name);
    if (!file.has_value() || !PresetFiles::write(valueTreeState, *file))
        return false;

    setCurrentPreset(name);
    return true;
}

bool PresetManager::deletePreset(const juce::String& name)
{
    const auto file = PresetFiles::fileFor(folders.user, name);
    if (!file.has_value() || file->isDirectory() || (file->existsAsFile() && !file->deleteFile()))
        return false;

    setCurrentPreset({});
    return true;
}
