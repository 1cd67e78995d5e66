#pragma once

#include <juce_core/juce_core.h>

#include "GuardedReader.h"

// What became of a load, save or delete. Converts to true when it succeeded.
struct PresetOutcome
{
    enum class Problem
    {
        none,
        notFound,
        unusableFile,
        emptyName,
        reservedName,
        nameTooLong,
        readOnlyFolder,
        diskFull,
        folderMissing,
        notWritten,
        notDeleted,
        factoryName,
        refusedCharacters
    };

    Problem problem = Problem::none;
    GuardedReader::Refusal refusal = GuardedReader::Refusal::none; // why a file was unusable

    operator bool() const noexcept { return problem == Problem::none; }

    // The cause in the editor's words (upper case); empty on success.
    juce::String describe() const;

    // The problem a system error number (errno) of a file operation stands for.
    static Problem forFileError(int error, Problem otherwise);
};
