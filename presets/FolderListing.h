#pragma once

#include <vector>

#include <juce_core/juce_core.h>

#include "FileStamp.h"

// The preset files directly in one folder, by name in the menu's order (PresetNames), each with
// its stamp: a later listing that compares equal has nothing new to show, and one that differs
// says which files to look at again. Making one lists the folder and asks each file's stamp; it
// reads no file.
struct FolderListing
{
    struct Entry
    {
        juce::String name; // the file name without ".preset"
        FileStamp stamp;

        bool operator==(const Entry& other) const { return name == other.name && stamp == other.stamp; }
    };

    bool folderExists = false;
    std::vector<Entry> entries;

    // The "*.preset" files (hidden ones too, no sub-folders) whose names PresetFiles::fileFor
    // accepts, so every listed name loads back.
    static FolderListing of(const juce::File& folder);

    juce::StringArray names() const;

    bool operator==(const FolderListing& other) const
    {
        return folderExists == other.folderExists && entries == other.entries;
    }
    bool operator!=(const FolderListing& other) const { return !(*this == other); }
};

// What the preset menu lists: the factory and the user folder.
struct PresetListing
{
    FolderListing factory, user;

    bool operator==(const PresetListing& other) const
    {
        return factory == other.factory && user == other.user;
    }
    bool operator!=(const PresetListing& other) const { return !(*this == other); }
};
