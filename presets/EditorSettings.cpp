#include "EditorSettings.h"

#include "PresetFolders.h"

#include "GuardedReader.h"

namespace
{
const juce::String widthKey{"width"};

// The framework's names in its XML properties format.
const juce::String fileTag{"PROPERTIES"};
const juce::String valueTag{"VALUE"};
const juce::String nameAttribute{"name"};
const juce::String valueAttribute{"val"};

// As the framework stores it: a value that is itself XML becomes a child element. The guarded
// reader decides, so a stored value cannot trap the framework's reader either.
void addValueElement(juce::XmlElement& document, const juce::String& name, const juce::String& value)
{
    auto* element = document.createNewChildElement(valueTag);
    element->setAttribute(nameAttribute, name);
    const auto utf8 = value.toRawUTF8();
    if (auto parsed = GuardedReader::parseUtf8(utf8, value.getNumBytesAsUTF8()).xml)
        element->addChildElement(parsed.release());
    else
        element->setAttribute(valueAttribute, value);
}
} // namespace

EditorSettings::EditorSettings() : EditorSettings(defaultFile()) {}

EditorSettings::EditorSettings(const juce::File& settingsFile) : file(settingsFile)
{
    load();
}

EditorSettings::~EditorSettings()
{
    save();
}

void EditorSettings::load()
{
    const auto document = GuardedReader::parseFile(file);
    if (document.xml == nullptr || !document.xml->hasTagName(fileTag))
        return;
    for (auto* element : document.xml->getChildWithTagNameIterator(valueTag))
    {
        const auto name = element->getStringAttribute(nameAttribute);
        if (name.isEmpty())
            continue;
        const auto* child = element->getFirstChildElement();
        properties.setValue(name,
                            child != nullptr
                                ? child->toString(juce::XmlElement::TextFormat().singleLine().withoutHeader())
                                : element->getStringAttribute(valueAttribute));
    }
}

int EditorSettings::getWidth() const
{
    return properties.getIntValue(widthKey, defaultWidth);
}

void EditorSettings::setWidth(int widthInPixels)
{
    const juce::var width((double)widthInPixels);
    if (properties.getValue(widthKey) != width.toString() || !properties.containsKey(widthKey))
    {
        properties.setValue(widthKey, width);
        needsSaving = true;
    }
}

bool EditorSettings::save()
{
    if (!needsSaving)
        return true;
    // Only a regular file is ever replaced; a FIFO or device at this path is left alone.
    const auto existing = GuardedReader::readRegularFile(file, 0);
    if (existing.refusal == GuardedReader::Refusal::notARegularFile || file == juce::File() ||
        !file.getParentDirectory().createDirectory())
        return false;

    juce::XmlElement document(fileTag);
    const auto& values = properties.getAllProperties();
    for (int i = 0; i < values.size(); ++i)
        addValueElement(document, values.getAllKeys()[i], values.getAllValues()[i]);
    if (!document.writeTo(file))
        return false;
    needsSaving = false;
    return true;
}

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

juce::PropertiesFile::Options EditorSettings::standaloneAppOptions()
{
    auto options = fileOptions();
    options.applicationName = "Corvane Standalone";
#if JUCE_LINUX || JUCE_BSD
    // An absolute folder: the framework takes it as it is instead of below the home directory.
    options.folderName = defaultFile().getParentDirectory().getFullPathName();
#endif
    return options;
}
