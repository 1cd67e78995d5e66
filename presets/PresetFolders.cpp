#include "PresetFolders.h"

namespace CorvaneFolders
{
namespace
{
// XDG base-directory variables (and our own override) count only when they hold an absolute path;
// a relative value would make the location depend on the host's working directory.
juce::File absoluteFolderFromEnvironment(const char* variable)
{
    const auto value = juce::SystemStats::getEnvironmentVariable(variable, {});
#if JUCE_WINDOWS
    // A drive with its root (C:\...) or a network share (\\server\share).
    const auto isSeparator = [](juce::juce_wchar c) { return c == '\\' || c == '/'; };
    const bool onDrive = value.length() > 2 && value[1] == ':' && isSeparator(value[2]);
    const bool onShare =
        value.length() > 2 && isSeparator(value[0]) && isSeparator(value[1]) && !isSeparator(value[2]);
    const bool absolute = onDrive || onShare;
#else
    const bool absolute = value.startsWithChar('/');
#endif
    return absolute ? juce::File(value) : juce::File();
}

juce::File homeFolder()
{
    return juce::File::getSpecialLocation(juce::File::userHomeDirectory);
}

juce::File xdgFolder(const char* variable, const char* fallbackUnderHome)
{
    const auto fromEnvironment = absoluteFolderFromEnvironment(variable);
    return fromEnvironment != juce::File() ? fromEnvironment : homeFolder().getChildFile(fallbackUnderHome);
}

// One of the user's own folders: the one the XDG variable names, or its fallback under the home
// folder. Windows has one roaming application data folder for data and settings alike.
juce::File userFolder(const char* xdgVariable, const char* fallbackUnderHome)
{
#if JUCE_WINDOWS
    juce::ignoreUnused(xdgVariable, fallbackUnderHome);
    return juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory);
#else
    return xdgFolder(xdgVariable, fallbackUnderHome);
#endif
}

bool isWritableFolder(const juce::File& folder)
{
    return folder.isDirectory() && folder.hasWriteAccess();
}

juce::Array<juce::File> factoryFolderCandidates()
{
    const auto shared = productFolderIn(sharedDocuments()).getChildFile(factoryFolderName);
#if JUCE_WINDOWS
    return {shared};
#else
    // A per-user install puts the factory presets into the user's data folder; that copy wins so
    // that a user can install a newer set without touching the system-wide one.
    return {productFolderIn(userData()).getChildFile(factoryFolderName), shared};
#endif
}

juce::File chooseFactoryFolder()
{
    const auto candidates = factoryFolderCandidates();
    for (const auto& folder : candidates)
        if (folder.isDirectory())
            return folder;
    return candidates.getLast();
}

juce::File chooseUserFolder()
{
    const auto shared = productFolderIn(sharedDocuments()).getChildFile(userFolderName);
    const auto perUser = productFolderIn(userData()).getChildFile(userFolderName);
#if JUCE_WINDOWS
    // The shared documents folder is writable for every user on a normal Windows installation.
    shared.createDirectory();
#endif
    // On Linux the shared folder is used only where an administrator made it: the plug-in creates
    // nothing below the system-wide folders.
    return isWritableFolder(shared) ? shared : perUser;
}
} // namespace

juce::File sharedDocuments()
{
    const auto overridden = absoluteFolderFromEnvironment(sharedDocumentsOverride);
    return overridden != juce::File() ? overridden
                                      : juce::File::getSpecialLocation(juce::File::commonDocumentsDirectory);
}

juce::File userData()
{
    return userFolder("XDG_DATA_HOME", ".local/share");
}

juce::File userConfig()
{
    return userFolder("XDG_CONFIG_HOME", ".config");
}

juce::File productFolderIn(const juce::File& base)
{
    return base.getChildFile("Quenmark").getChildFile("Corvane");
}
} // namespace CorvaneFolders

PresetFolders PresetFolders::locate()
{
    return {CorvaneFolders::chooseFactoryFolder(), CorvaneFolders::chooseUserFolder()};
}

juce::Array<juce::File> PresetFolders::factoryCandidates()
{
    return CorvaneFolders::factoryFolderCandidates();
}

juce::Array<juce::File> PresetFolders::factoryLookedIn() const
{
    const auto candidates = factoryCandidates();
    return candidates.contains(factory) ? candidates : juce::Array<juce::File>{factory};
}
