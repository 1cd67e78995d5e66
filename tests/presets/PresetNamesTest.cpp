// Names: what may be saved, when two names are one, and the order the menu lists them in.
#include <gtest/gtest.h>

#include <vector>

#include "NameFolding.h"
#include "PresetNames.h"

namespace
{
// Decodes the bytes as UTF-8 explicitly, since JUCE expects plain ASCII when a String is built
// from a char pointer. In the literals passed here, a \x escape takes in every hex digit that
// follows, so text starting with a letter from a to f must go in a separate literal: "\x89"
// "clat", not "\x89clat".
juce::String utf8(const char* text)
{
    return juce::String::fromUTF8(text);
}

juce::StringArray utf8s(std::initializer_list<const char*> texts)
{
    juce::StringArray names;
    for (const auto* text : texts)
        names.add(utf8(text));
    return names;
}
} // namespace

// Runs of digits count as numbers, so "Batch 10" follows "batch 3". Case and accents only break
// ties: "Eclat" and its accented forms stay together, ahead of the one ending in 2.
TEST(PresetNameOrder, NaturalIgnoringCaseAndAccentsWithLatinBeforeOtherScripts)
{
    // The expected order; the names go in reversed and shuffled.
    const auto expected = utf8s({"  spaced", "#1 Hit", "2 Room", "10 Room", "A Very Long Name",
                                 "\xc3\x86ther", "Batch 2", "batch 3", "Batch 10", "Eclat",
                                 "\xc3\x89"
                                 "clat",
                                 "\xc3\xa9"
                                 "clat",
                                 "\xc3\x89"
                                 "clat 2",
                                 "Gro\xc3\x9f", "Grosse", "Zebra",
                                 "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xcf\x8c",
                                 "\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x81\xd1\x82\xd0\xb8\xd0\xbd\xd0\xb0",
                                 "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"});
    for (const bool reversed : {false, true})
    {
        juce::StringArray names;
        // The shuffle steps through the list by 7, modulo its size. With 19 names this visits each
        // index once (0, 7, 14, 2, 9 and so on), because 7 and 19 share no factor. A list whose
        // size is a multiple of 7 would repeat some names and drop others: with 21, i = 0 and i =
        // 3 both give index 0.
        for (int i = 0; i < expected.size(); ++i)
            names.add(expected[reversed ? expected.size() - 1 - i : (i * 7) % expected.size()]);
        PresetNames::sortForListing(names);
        EXPECT_EQ(names, expected) << names.joinIntoString(" | ");
    }
    // Neighbours must compare as strictly different both ways round, even when they differ only in
    // case, so the sorted order never depends on the input order.
    for (int i = 1; i < expected.size(); ++i)
    {
        EXPECT_LT(PresetNames::compareForListing(expected[i - 1], expected[i]), 0) << expected[i];
        EXPECT_GT(PresetNames::compareForListing(expected[i], expected[i - 1]), 0) << expected[i];
    }
    EXPECT_EQ(PresetNames::compareForListing("Same", "Same"), 0);
}

TEST(PresetNameFolding, FoldsCaseInEveryLocaleAndAccentsOnlyWhenAsked)
{
    // The third field is the result of folding case and accents together, not accents alone.
    struct Case
    {
        const char *name, *withoutCase, *withoutAccents;
    };
    // The Greek row keeps its accent in both results, so accent folding is limited to Latin
    // letters. The row with "e" and a separate combining mark must fold like the single accented
    // letter. The multiplication sign must stay as it is: it sits among the accented capitals,
    // where adding 0x20 gives the lower-case letter but would turn this sign into a division sign.
    const std::vector<Case> cases{
        {"Vocal Plate", "vocal plate", "vocal plate"},
        {"\xc3\x89"
         "CLAT",
         "\xc3\xa9"
         "clat",
         "eclat"},
        {"\xc3\x86THER \xc5\x92UVRE", "\xc3\xa6ther \xc5\x93uvre", "aether oeuvre"},
        {"\xc5\xbd"
         "ELEZ \xc4\xb9",
         "\xc5\xbe"
         "elez \xc4\xba",
         "zelez l"},
        {"\xd0\x9f\xd0\x9b\xd0\x90", "\xd0\xbf\xd0\xbb\xd0\xb0", "\xd0\xbf\xd0\xbb\xd0\xb0"},
        {"\xce\x86\xce\xa3", "\xce\xac\xcf\x83", "\xce\xac\xcf\x83"},
        {"e\xcc\x81"
         "clat",
         "e\xcc\x81"
         "clat",
         "eclat"},
        {"\xc3\x97 \xe6\x97\xa5", "\xc3\x97 \xe6\x97\xa5", "\xc3\x97 \xe6\x97\xa5"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(NameFolding::withoutCase(utf8(c.name)), utf8(c.withoutCase));
        EXPECT_EQ(NameFolding::withoutCaseOrAccents(utf8(c.name)), utf8(c.withoutAccents));
    }
}

// Stricter than the listing order: "Eclat" with and without its accent sort side by side but
// remain two presets. Spaces inside a name count as well.
TEST(PresetNameIdentity, NamesAreOneWhenTheyDifferInCaseOrSurroundingSpaceOnly)
{
    struct Case
    {
        const char *a, *b;
        bool same;
    };
    const std::vector<Case> cases{
        {"Vocal Plate", "vocal plate", true},
        {"  Pad  ", "Pad", true},
        {"\xc3\x89"
         "clat",
         "\xc3\xa9"
         "CLAT",
         true},
        {"\xc3\x89"
         "clat",
         "Eclat", false},
        {"Pad", "Pad 2", false},
        {"Pad", "P ad", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PresetNames::sameName(utf8(c.a), utf8(c.b)), c.same) << c.a << " / " << c.b;
}

TEST(PresetNameRules, SavingTidiesAndRefusesWhatNoFileCanBeNamed)
{
    using Problem = PresetOutcome::Problem;
    // Built from maximumLength, so the boundary cases follow the limit if it changes, while the
    // message checked at the end fixes the number 64.
    const auto longest = juce::String::repeatedString("x", PresetNames::maximumLength);
    // Each row gives the typed text, the tidied text and the problem found. Length is judged after
    // trimming, so the longest name with four spaces around it still passes. An overlong name is
    // reported and not cut short. A tab at the ends is trimmed away, but one inside the name is
    // refused.
    const std::vector<std::tuple<juce::String, juce::String, Problem>> cases{
        {"  Pad  ", "Pad", Problem::none},
        {" \t ", "", Problem::emptyName},
        {longest, longest, Problem::none},
        {"  " + longest + "  ", longest, Problem::none},
        {longest + "y", longest + "y", Problem::nameTooLong},
        {"Hall/Room", "Hall/Room", Problem::refusedCharacters},
        {"C:drive", "C:drive", Problem::refusedCharacters},
        {"back\\slash", "back\\slash", Problem::refusedCharacters},
        {"tab\tinside", "tab\tinside", Problem::refusedCharacters},
        {"LPT1", "LPT1", Problem::reservedName},
        {"..", "..", Problem::reservedName},
        {".hidden", ".hidden", Problem::reservedName},
    };
    for (const auto& [typed, tidied, problem] : cases)
    {
        EXPECT_EQ(PresetNames::tidied(typed), tidied) << typed;
        EXPECT_EQ(PresetNames::problemForSaving(typed), problem) << typed;
    }
    // Each refused character is reported once, in order of first appearance: the second slash adds
    // nothing.
    EXPECT_EQ(PresetNames::refusedCharactersIn("a/b\\c:d/e"), "/\\:");
    EXPECT_TRUE(PresetNames::refusedCharactersIn(utf8("Caf\xc3\xa9 (Long) #2, v1.5")).isEmpty());
    EXPECT_EQ(PresetOutcome{Problem::nameTooLong}.describe(), "NAME TOO LONG (AT MOST 64 CHARACTERS)");
}
