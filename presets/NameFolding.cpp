/*
 * Folds text one character at a time with fixed tables and arithmetic, so the result never depends
 * on the locale. withoutCase sends each character through lowerCase, which picks a rule by code
 * range. withoutCaseOrAccents first drops combining marks, then takes U+00C0 to U+017F from the
 * ligature switch or the base-letter table and leaves the rest to lowerCase.
 */
#include "NameFolding.h"

namespace NameFolding
{
namespace
{
// Base letters of U+00C0 ... U+017F in lower case, one per code point: '*' keeps the character
// (the signs x and ÷), '#' stands for a spelled-out ligature (see spelledOut).
constexpr char latinBaseLetters[] =
    // U+00C0 ... U+00FF
    "aaaaaa#ceeeeiiiidnooooo*ouuuuy##"
    "aaaaaa#ceeeeiiiidnooooo*ouuuuy#y"
    // U+0100 ... U+017F
    "aaaaaaccccccccddddeeeeeeeeeegggggggghhhhiiiiiiiiii##jjkkkllllllllllnnnnnnnnnoooooo##"
    "rrrrrrsssssssstttttt"
    "uuuuuuuuuuuuwwyyyzzzzzzs";
constexpr juce::juce_wchar latinFirst = 0xc0, latinLast = 0x17f;
static_assert(sizeof(latinBaseLetters) - 1 == latinLast - latinFirst + 1, "one base letter per code point");

// Each '#' in the table needs a case here: the caller asks this function first, and on nullptr it
// would append the '#' itself.
const char* spelledOut(juce::juce_wchar c) noexcept
{
    switch (c)
    {
    case 0xc6:
    case 0xe6:
        return "ae";
    case 0xde:
    case 0xfe:
        return "th";
    case 0xdf:
        return "ss";
    case 0x132:
    case 0x133:
        return "ij";
    case 0x152:
    case 0x153:
        return "oe";
    default:
        return nullptr;
    }
}

bool isCombiningMark(juce::juce_wchar c) noexcept
{
    return c >= 0x300 && c <= 0x36f;
}

// Latin Extended-A alternates upper and lower case in pairs, upper first, except in
// U+0139 ... U+0148 and U+0179 ... U+017E, where the pairs start one code point later.
juce::juce_wchar lowerCaseOfExtendedA(juce::juce_wchar c) noexcept
{
    // For example, U+0139 is odd and upper here, giving U+013A, while in the other ranges U+0100
    // is even and upper, giving U+0101.
    const bool oddPairs = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
    const bool paired = (c >= 0x100 && c <= 0x137) || (c >= 0x14a && c <= 0x177) || oddPairs;
    if (!paired)
        return c == 0x178 ? (juce::juce_wchar)0xff : c; // Ÿ
    const bool upper = oddPairs ? (c % 2 == 1) : (c % 2 == 0);
    return upper ? c + 1 : c;
}

juce::juce_wchar lowerCaseOfGreek(juce::juce_wchar c) noexcept
{
    // U+03A2 is unassigned; adding 0x20 would turn it into U+03C2, the final sigma.
    if (c >= 0x391 && c <= 0x3a9 && c != 0x3a2)
        return c + 0x20;
    switch (c)
    {
    case 0x386:
        return 0x3ac;
    case 0x388:
    case 0x389:
    case 0x38a:
        return c + 0x25;
    case 0x38c:
        return 0x3cc;
    case 0x38e:
    case 0x38f:
        return c + 0x3f;
    default:
        return c;
    }
}
} // namespace

juce::juce_wchar lowerCase(juce::juce_wchar c) noexcept
{
    if (c >= 'A' && c <= 'Z')
        return c + ('a' - 'A');
    // U+00D7 is the multiplication sign; the shift would make it U+00F7, the division sign.
    if (c >= 0xc0 && c <= 0xde && c != 0xd7)
        return c + 0x20;
    // Must come before the Extended-A rule, whose even-odd pairing would give U+0131, the dotless
    // i.
    if (c == 0x130) // İ
        return 'i';
    if (c >= 0x100 && c <= 0x17f)
        return lowerCaseOfExtendedA(c);
    if (c >= 0x386 && c <= 0x3a9)
        return lowerCaseOfGreek(c);
    if (c >= 0x410 && c <= 0x42f)
        return c + 0x20;
    if (c >= 0x400 && c <= 0x40f)
        return c + 0x50;
    return c;
}

juce::String withoutCase(const juce::String& name)
{
    juce::String folded;
    folded.preallocateBytes(name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); !p.isEmpty();)
        folded << juce::String::charToString(lowerCase(p.getAndAdvance()));
    return folded;
}

juce::String withoutCaseOrAccents(const juce::String& name)
{
    juce::String folded;
    folded.preallocateBytes(name.getNumBytesAsUTF8());
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isCombiningMark(c))
            continue;
        // Characters outside the table leave here, because c - latinFirst is used below as an
        // unchecked index.
        if (c < latinFirst || c > latinLast)
        {
            folded << juce::String::charToString(lowerCase(c));
            continue;
        }
        if (const auto* letters = spelledOut(c))
        {
            folded << letters;
            continue;
        }
        const char base = latinBaseLetters[c - latinFirst];
        // Table letters are already lower case, so they need no pass through lowerCase.
        folded << (base == '*' ? juce::String::charToString(c)
                               : juce::String::charToString((juce::juce_wchar)base));
    }
    return folded;
}
} // namespace NameFolding
