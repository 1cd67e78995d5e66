#pragma once

#include <cstdlib>
#include <utility>

#include <juce_core/juce_core.h>

#include "PresetFolders.h"

// Points every folder the plug-in reads or writes (home, data, configuration, the shared documents)
// into a new scratch folder, removed at the end, so a program that opens the window never touches
// the user's own presets and settings. Shared by the snapshot tool and the preset-menu benchmark.
struct ScratchFolders
{
    explicit ScratchFolders(const char* name)
        : root(juce::File::getSpecialLocation(juce::File::tempDirectory)
                   .getNonexistentChildFile(name, "", false))
    {
        for (const auto& [variable, folder] : {std::pair{"HOME", "home"}, std::pair{"XDG_DATA_HOME", "data"},
                                               std::pair{"XDG_CONFIG_HOME", "config"},
                                               std::pair{CorvaneFolders::sharedDocumentsOverride, "shared"}})
        {
            const auto path = root.getChildFile(folder);
            path.createDirectory();
            ::setenv(variable, path.getFullPathName().toRawUTF8(), 1);
        }
    }
    ~ScratchFolders() { root.deleteRecursively(); }

    ScratchFolders(const ScratchFolders&) = delete;
    ScratchFolders& operator=(const ScratchFolders&) = delete;

    const juce::File root;
};
