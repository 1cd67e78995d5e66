#pragma once

#include <juce_core/juce_core.h>

// Where presets and settings live on this machine.
//
// Linux has no writable shared documents folder (the framework's answer is /opt), so the folders
// follow the XDG base directories there, with the shared folders used where an installation made
// them: the factory presets come from the per-user data folder when a per-user install put them
// there, else from the system-wide folder; user presets go to the shared folder only where it
// exists and is writable, else to the per-user data folder. On Windows the shared documents
// folder holds both, with the per-user application-data folder as the fallback for user presets.
//
// Everything is resolved from the environment when asked, never cached, so that tests can point
// every folder at a temporary directory.
struct PresetFolders
{
    juce::File factory;
    juce::File user;

    // The folders for the current environment.
    static PresetFolders locate();

    // The folders locate() looks for the factory presets in, in its order of preference: on
    // Linux the per-user data folder, then the shared one; on Windows the shared one.
    static juce::Array<juce::File> factoryCandidates();

    // Where these folders' factory presets were looked for: the candidates when the factory
    // folder is one of them, else the factory folder alone (folders given by a test or a tool).
    juce::Array<juce::File> factoryLookedIn() const;
};

namespace CorvaneFolders
{
// Environment variable naming a folder that stands in for the shared documents folder. Meant for
// tests and packagers; counts only when set to an absolute path.
inline constexpr const char* sharedDocumentsOverride = "CORVANE_SHARED_DOCUMENTS";

// The shared documents folder: the override above, else the framework's common-documents folder.
juce::File sharedDocuments();

// The user's data folder: $XDG_DATA_HOME, else ~/.local/share (Windows: the application-data folder).
juce::File userData();

// The user's configuration folder: $XDG_CONFIG_HOME, else ~/.config (Windows: the application-data folder).
juce::File userConfig();

// base / "Quenmark" / "Corvane".
juce::File productFolderIn(const juce::File& base);

inline constexpr const char* factoryFolderName = "Factory Presets";
inline constexpr const char* userFolderName = "User Presets";
} // namespace CorvaneFolders
