#include "presets/EditorSettings.h"

#include "presets/PresetFolders.h"

namespace
{
const juce::String widthKey{"width"};
}

EditorSettings::EditorSettings() : EditorSettings(defaultFile()) {}

EditorSettings::EditorSettings(const juce::File& file) : properties(file, fileOptions()) {}

int EditorSettings::getWidth() const { return properties.getIntValue(widthKey, defaultWidth); }

void EditorSettings::setWidth(int widthInPixels) { properties.setValue(widthKey, (double)widthInPixels); }

bool EditorSettings::save() { return properties.saveIfNeeded(); }

juce::PropertiesFile::Options EditorSettings::fileOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Corvane";
    options.folderName = "Quenmark/Corvane";
    options.filenameSuffix = "settings";
    options.osxLibrarySubFolder = "Application Support";
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.processLock = nullptr;
    return options;
}

juce::File EditorSettings::defaultFile()
{
#if JUCE_LINUX || JUCE_BSD
    // The framework would put the folder straight into the home directory on Linux.
    const auto options = fileOptions();
    return CorvaneFolders::userConfig()
        .getChildFile(options.folderName)
        .getChildFile(options.applicationName + "." + options.filenameSuffix);
#else
    return fileOptions().getDefaultFile();
#endif
}
