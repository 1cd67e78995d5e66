/*
 * Translates error numbers from file operations into preset problems, and problems into the text
 * shown for them. An unrecognised error becomes the caller's fallback, so a failed save and a
 * failed delete each keep their own message.
 */
#include "PresetOutcome.h"

#include "PresetNames.h"

#include <cerrno>

PresetOutcome::Problem PresetOutcome::forFileError(int error, Problem otherwise)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
    case EROFS:
        return PresetOutcome::Problem::readOnlyFolder;
    case ENOSPC:
#ifdef EDQUOT
    // Not every platform defines this number, hence the guard. A used-up quota is reported like a
    // full disk.
    case EDQUOT:
#endif
        return PresetOutcome::Problem::diskFull;
    case ENAMETOOLONG:
        return PresetOutcome::Problem::nameTooLong;
    case ENOENT:
    // Part of the path is a file where a folder is needed, which counts as a missing folder.
    case ENOTDIR:
        return PresetOutcome::Problem::folderMissing;
    default:
        return otherwise;
    }
}

juce::String PresetOutcome::describe() const
{
    switch (problem)
    {
    case Problem::none:
        return {};
    case Problem::notFound:
        return "PRESET NOT FOUND";
    case Problem::unusableFile:
        // The refusal is consulted for this problem alone.
        return GuardedReader::describe(refusal);
    case Problem::emptyName:
        return "ENTER A NAME";
    case Problem::reservedName:
        return "NAME RESERVED BY THE SYSTEM";
    case Problem::nameTooLong:
        return "NAME TOO LONG (AT MOST " + juce::String(PresetNames::maximumLength) + " CHARACTERS)";
    case Problem::readOnlyFolder:
        return "PRESET FOLDER IS READ-ONLY";
    case Problem::diskFull:
        return "DISK FULL";
    case Problem::folderMissing:
        return "USER PRESET FOLDER IS MISSING";
    case Problem::notWritten:
        return "COULD NOT SAVE THE PRESET";
    case Problem::notDeleted:
        return "COULD NOT DELETE THE PRESET";
    case Problem::factoryName:
        return "A FACTORY PRESET HAS THIS NAME";
    case Problem::refusedCharacters:
        return "\"/\", \"\\\", \":\" AND CONTROL CHARACTERS CANNOT BE PART OF A NAME";
    }
    // Reached only by a value outside the cases above. Without a default label, compilers can warn
    // when a new problem has no text.
    return {};
}
