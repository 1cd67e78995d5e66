/*
 * Builds a listing in two passes: names are collected and sorted first, then each is turned back
 * into a file and stamped. A file that vanishes between the passes stays listed, with a stamp
 * whose exists is false.
 */
#include "FolderListing.h"

#include "PresetFiles.h"
#include "PresetNames.h"

#include <algorithm>

FolderListing FolderListing::of(const juce::File& folder)
{
    FolderListing listing;
    listing.folderExists = folder.isDirectory();
    // A missing folder and an empty one both have no entries; only folderExists makes them compare
    // unequal.
    if (!listing.folderExists)
        return listing;

    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator(
             folder, false, juce::String("*") + PresetFiles::extension, juce::File::findFiles))
    {
        const auto name = entry.getFile().getFileNameWithoutExtension();
        if (PresetFiles::fileFor(folder, name).has_value())
            names.add(name);
    }
    PresetNames::sortForListing(names);

    listing.entries.reserve((size_t)names.size());
    for (const auto& name : names)
        listing.entries.push_back({name, FileStamp::of(folder.getChildFile(name + PresetFiles::extension))});
    return listing;
}

juce::StringArray FolderListing::names() const
{
    juce::StringArray result;
    result.ensureStorageAllocated((int)entries.size());
    for (const auto& entry : entries)
        result.add(entry.name);
    return result;
}
