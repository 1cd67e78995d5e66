#pragma once

#include <juce_core/juce_core.h>

// What tells a file's versions apart without reading it: its size, its modification time to the
// nanosecond where the system keeps it (the framework's own times are whole seconds on Linux, too
// coarse for a preset rewritten within a second by a script or a second window), and the file's
// identity on its disk, which a file written beside and moved over the old one (as every preset
// save here does) changes even within the clock's tick.
struct FileStamp
{
    bool exists = false;
    juce::int64 size = 0;
    juce::int64 modifiedNanoseconds = 0;
    juce::uint64 identity = 0; // the inode number; 0 where the system has none to offer

    static FileStamp of(const juce::File& file);

    bool operator==(const FileStamp& other) const noexcept
    {
        return exists == other.exists && size == other.size &&
               modifiedNanoseconds == other.modifiedNanoseconds && identity == other.identity;
    }
    bool operator!=(const FileStamp& other) const noexcept { return !(*this == other); }
};
