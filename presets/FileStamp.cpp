/*
 * Asks the system for a file's size, time and identity without opening it; when there is no such
 * file, the default stamp with exists false comes back.
 */
#include "FileStamp.h"

#if !JUCE_WINDOWS
#include <sys/stat.h>
#endif

FileStamp FileStamp::of(const juce::File& file)
{
#if JUCE_WINDOWS
    if (!file.exists())
        return {};
    // The framework reads Windows' 100-nanosecond file times to the millisecond.
    return {true, file.getSize(), file.getLastModificationTime().toMilliseconds() * 1000000, 0};
#else
    struct stat info
    {
    };
    if (::stat(file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
#if JUCE_MAC
    const auto& modified = info.st_mtimespec;
#else
    const auto& modified = info.st_mtim;
#endif
    // The seconds are widened before multiplying, so the nanosecond count is computed in 64 bits.
    return {true, (juce::int64)info.st_size, (juce::int64)modified.tv_sec * 1000000000 + modified.tv_nsec,
            (juce::uint64)info.st_ino};
#endif
}
