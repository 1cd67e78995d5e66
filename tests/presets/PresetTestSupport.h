#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ParameterTreeHost.h"
#include "Parameters.h"
#include "PresetFolders.h"
#include "PresetManager.h"

// A scratch folder tree that stands in for the home directory, the XDG data and configuration
// folders and the shared documents folder, so that no test reaches the real ones. The environment
// is restored and the tree removed afterwards.
class ScopedPresetEnvironment
{
  public:
    ScopedPresetEnvironment()
        // A unique name: CTest runs test processes side by side, and a merely unused name could be
        // picked by two of them at once.
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getChildFile("corvane-preset-test-" + juce::Uuid().toString())),
          home(root.getChildFile("home")), dataHome(root.getChildFile("data")),
          configHome(root.getChildFile("config")), sharedDocuments(root.getChildFile("shared"))
    {
        for (const auto& folder : {home, dataHome, configHome, sharedDocuments})
            folder.createDirectory();
        set("HOME", home);
        set("XDG_DATA_HOME", dataHome);
        set("XDG_CONFIG_HOME", configHome);
        set(CorvaneFolders::sharedDocumentsOverride, sharedDocuments);
    }

    ~ScopedPresetEnvironment()
    {
        for (auto it = saved.rbegin(); it != saved.rend(); ++it)
        {
            if (it->second.has_value())
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv(it->first.c_str());
        }
        root.setReadOnly(false, true);
        root.deleteRecursively();
    }

    // Sets an environment variable for the lifetime of this object.
    void set(const std::string& name, const juce::String& value)
    {
        const char* previous = std::getenv(name.c_str());
        saved.emplace_back(name, previous != nullptr ? std::optional<std::string>(previous) : std::nullopt);
        ::setenv(name.c_str(), value.toRawUTF8(), 1);
    }
    void set(const std::string& name, const juce::File& folder) { set(name, folder.getFullPathName()); }

    juce::File sharedFactory() const { return product(sharedDocuments).getChildFile("Factory Presets"); }
    juce::File sharedUser() const { return product(sharedDocuments).getChildFile("User Presets"); }
    juce::File perUserFactory() const { return product(dataHome).getChildFile("Factory Presets"); }
    juce::File perUserUser() const { return product(dataHome).getChildFile("User Presets"); }

    static juce::File product(const juce::File& base)
    {
        return base.getChildFile("Quenmark").getChildFile("Corvane");
    }

    const juce::File root, home, dataHome, configHome, sharedDocuments;

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};

// Every file below a folder with its content, to prove that nothing was created, changed or
// removed, optionally leaving out some folders where changes are expected.
inline std::map<juce::String, juce::String> filesBelow(const juce::File& folder,
                                                       const std::vector<juce::File>& except = {})
{
    std::map<juce::String, juce::String> files;
    for (const auto& entry :
         juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
    {
        const auto& file = entry.getFile();
        bool excluded = false;
        for (const auto& skipped : except)
            excluded = excluded || file == skipped || file.isAChildOf(skipped);
        if (!excluded)
            files[file.getRelativePathFrom(folder)] =
                file.isDirectory() ? juce::String("<folder>") : file.loadFileAsString();
    }
    return files;
}

// The IDs of the "PARAM" children of a saved tree, sorted: the framework writes them in its own
// order (by ID), so a test asks only that every parameter is there once.
inline juce::StringArray sortedParameterIds(const juce::XmlElement& tree)
{
    juce::StringArray ids;
    for (auto* child : tree.getChildWithTagNameIterator("PARAM"))
        ids.add(child->getStringAttribute("id"));
    ids.sort(false);
    return ids;
}

inline juce::StringArray allParameterIdsSorted()
{
    auto ids = ParameterIds::registrationOrder;
    ids.sort(false);
    return ids;
}

// The plain values of all parameters, by ID.
inline std::map<juce::String, float> parameterValues(const juce::AudioProcessorValueTreeState& state)
{
    std::map<juce::String, float> values;
    for (const auto& id : ParameterIds::registrationOrder)
        values[id] = state.getRawParameterValue(id)->load();
    return values;
}

// Default plain values of all parameters, by ID.
inline std::map<juce::String, float> defaultValues(const juce::AudioProcessorValueTreeState& state)
{
    std::map<juce::String, float> values;
    for (const auto& id : ParameterIds::registrationOrder)
    {
        auto* parameter = state.getParameter(id);
        values[id] = parameter->convertFrom0to1(parameter->getDefaultValue());
    }
    return values;
}

// A preset document with the given plain values ("op" root, one PARAM each).
inline juce::String presetXml(const std::map<juce::String, juce::String>& values,
                              const juce::String& rootTag = "op", const juce::String& rootAttributes = {})
{
    juce::String xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<" + rootTag + rootAttributes + ">\n";
    for (const auto& [id, value] : values)
        xml << "  <PARAM id=\"" << id << "\" value=\"" << value << "\"/>\n";
    return xml + "</" + rootTag + ">\n";
}

inline void writeFile(const juce::File& file, const juce::String& text)
{
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.replaceWithText(text, false, false, "\n"));
}

// Plain values that differ from every default, for telling loaded presets apart.
inline std::map<juce::String, juce::String> distinctValues(float mix)
{
    return {{"Bypass", "1"},     {"Input Gain", "-6"},       {"Output Gain", "3.5"},
            {"Time", "5"},       {"Mix", juce::String(mix)}, {"Plate", "4"},
            {"Width", "1.5"},    {"Pre Delay", "120"},       {"Lowpass", "4000"},
            {"Highpass", "300"}, {"Modulate", "0"},          {"Drive", "20"}};
}

// The distinct values with the Bypass value a file may hold: `bypass` as written, or none at all
// when it is nullptr.
inline std::map<juce::String, juce::String> distinctValuesWithBypass(float mix, const char* bypass)
{
    auto values = distinctValues(mix);
    values.erase("Bypass");
    if (bypass != nullptr)
        values["Bypass"] = bypass;
    return values;
}

// A parameter tree and a preset manager over scratch factory and user folders, and the way to put
// preset files into them (`relativePath` below the folder, ".preset" included).
class ScratchPresetManager : public ::testing::Test
{
  protected:
    ScratchPresetManager()
        : factory(environment.root.getChildFile("factory")), user(environment.root.getChildFile("user")),
          manager(host.getValueTreeState(), PresetFolders{factory, user})
    {
    }

    void addFactory(const juce::String& relativePath, float mix)
    {
        writeFile(factory.getChildFile(relativePath), presetXml(distinctValues(mix)));
    }
    void addUser(const juce::String& relativePath, float mix) { addUser(relativePath, distinctValues(mix)); }
    void addUser(const juce::String& relativePath, const std::map<juce::String, juce::String>& values)
    {
        writeFile(user.getChildFile(relativePath), presetXml(values));
    }

    ScopedPresetEnvironment environment;
    const juce::File factory, user;
    ParameterTreeHost host;
    PresetManager manager;
};

#if JUCE_LINUX
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// Makes a folder read-only for the calling thread, also when the tests run as root: the thread
// gives up the capabilities that let root ignore permission bits, and takes them back after.
class ScopedReadOnlyFolder
{
  public:
    explicit ScopedReadOnlyFolder(const juce::File& folderToLock) : folder(folderToLock)
    {
        ::chmod(folder.getFullPathName().toRawUTF8(), 0555);
        haveCapabilities = ::syscall(SYS_capget, &header, saved) == 0;
        if (haveCapabilities)
        {
            __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
            for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
                reduced[0].effective &= ~(1u << capability);
            ::syscall(SYS_capset, &header, reduced);
        }
    }

    ~ScopedReadOnlyFolder()
    {
        if (haveCapabilities)
            ::syscall(SYS_capset, &header, saved);
        ::chmod(folder.getFullPathName().toRawUTF8(), 0755);
    }

  private:
    juce::File folder;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved[2]{};
    bool haveCapabilities = false;
};
#endif
