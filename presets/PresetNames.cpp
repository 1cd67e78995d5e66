/*
 * Decides which names can be saved, which names are equal and how a list of them is ordered.
 * Ordering folds each name into a key, then compares the keys in up to three rounds: without case
 * or accents, without case, and as spelled. The first two rounds walk both names together,
 * comparing digit runs as numbers and other characters by class and then by code point.
 */
#include "PresetNames.h"

#include "NameFolding.h"
#include "PresetFiles.h"

#include <algorithm>
#include <vector>

namespace PresetNames
{
namespace
{
bool isControlCharacter(juce::juce_wchar c) noexcept
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool isDigit(juce::juce_wchar c) noexcept
{
    return c >= '0' && c <= '9';
}

// White space, signs and punctuation (ASCII, Latin-1, general and CJK punctuation) sort first,
// then digits, then letters of every script.
int characterClass(juce::juce_wchar c) noexcept
{
    if (isDigit(c))
        return 1;
    const bool asciiSign = c < 0x80 && !((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'));
    // 0xd7 and 0xf7 are the multiplication and division signs, which sit among the Latin-1 letters
    // and need naming one by one.
    const bool otherSign = (c >= 0xa0 && c <= 0xbf) || c == 0xd7 || c == 0xf7 ||
                           (c >= 0x2000 && c <= 0x206f) || (c >= 0x3000 && c <= 0x303f);
    return asciiSign || otherSign ? 0 : 2;
}

// Compares the digit runs starting at a and b by value and moves both past them; 0 when equal.
int compareNumbers(juce::String::CharPointerType& a, juce::String::CharPointerType& b)
{
    // Leading zeros go only while another digit follows, so "000" keeps one zero and equals "0".
    while (*a == '0' && isDigit(a[1]))
        ++a;
    while (*b == '0' && isDigit(b[1]))
        ++b;
    int lengthOrder = 0, digitOrder = 0;
    for (;; ++a, ++b)
    {
        const bool moreA = isDigit(*a), moreB = isDigit(*b);
        if (!moreA || !moreB)
        {
            lengthOrder = moreA ? 1 : (moreB ? -1 : 0);
            break;
        }
        // Only the first difference is kept, and a difference in length overrides it: for "10" and
        // "9" the digits say smaller, but the first run is longer, so 10 comes after 9. Nothing is
        // converted to an integer, so a run of any length compares without overflow.
        if (digitOrder == 0 && *a != *b)
            digitOrder = *a < *b ? -1 : 1;
    }
    // A longer run (without leading zeros) is the larger number; then the first differing digit.
    if (lengthOrder != 0)
        return lengthOrder;
    return digitOrder;
}

int compareNaturally(const juce::String& first, const juce::String& second)
{
    auto a = first.getCharPointer(), b = second.getCharPointer();
    for (;;)
    {
        if (isDigit(*a) && isDigit(*b))
        {
            if (const int order = compareNumbers(a, b); order != 0)
                return order;
            continue;
        }
        const auto ca = a.getAndAdvance(), cb = b.getAndAdvance();
        if (ca == cb)
        {
            if (ca == 0)
                return 0;
            continue;
        }
        // The name that ends first comes first: "Pad" before "Pad 2". Returning here also keeps
        // either pointer from being read beyond its terminator.
        if (ca == 0 || cb == 0)
            return ca == 0 ? -1 : 1;
        const int classA = characterClass(ca), classB = characterClass(cb);
        if (classA != classB)
            return classA < classB ? -1 : 1;
        // Within one class the code point decides, which puts Latin letters before scripts with
        // higher code points.
        return ca < cb ? -1 : 1;
    }
}

// A name with the forms it is compared in, folded once for a whole sort.
struct ListingKey
{
    explicit ListingKey(const juce::String& text)
        : name(text), withoutAccents(NameFolding::withoutCaseOrAccents(text)),
          withoutCase(NameFolding::withoutCase(text))
    {
    }

    juce::String name, withoutAccents, withoutCase;
};

int compareKeys(const ListingKey& a, const ListingKey& b)
{
    if (const int order = compareNaturally(a.withoutAccents, b.withoutAccents); order != 0)
        return order;
    if (const int order = compareNaturally(a.withoutCase, b.withoutCase); order != 0)
        return order;
    // Separates names that both folded rounds call equal, such as "Pad 07" and "Pad 7", where "Pad
    // 07" comes first. Only identical names compare as 0.
    return a.name.compare(b.name);
}
} // namespace

juce::String tidied(const juce::String& typed)
{
    return typed.trim();
}

bool isAllowedCharacter(juce::juce_wchar c) noexcept
{
    return !isControlCharacter(c) && c != '/' && c != '\\' && c != ':';
}

juce::String refusedCharactersIn(const juce::String& text)
{
    juce::String refused;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (const auto c = p.getAndAdvance(); !isAllowedCharacter(c) && !refused.containsChar(c))
            refused << juce::String::charToString(c);
    return refused;
}

PresetOutcome::Problem problemForSaving(const juce::String& typed)
{
    using Problem = PresetOutcome::Problem;
    const auto name = tidied(typed);
    // The first problem found is the one reported, so a name that is both too long and holds a
    // slash gives nameTooLong. savePreset relies on the length being tested before the characters
    // and reserved names.
    if (name.isEmpty())
        return Problem::emptyName;
    if (name.length() > maximumLength)
        return Problem::nameTooLong;
    if (refusedCharactersIn(name).isNotEmpty())
        return Problem::refusedCharacters;
    if (!PresetFiles::isSafeName(name))
        return Problem::reservedName;
    return Problem::none;
}

bool sameName(const juce::String& a, const juce::String& b)
{
    return NameFolding::withoutCase(tidied(a)) == NameFolding::withoutCase(tidied(b));
}

int compareForListing(const juce::String& a, const juce::String& b)
{
    return compareKeys(ListingKey(a), ListingKey(b));
}

void sortForListing(juce::StringArray& names)
{
    std::vector<ListingKey> keys;
    keys.reserve((size_t)names.size());
    for (const auto& name : names)
        keys.emplace_back(name);
    std::sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return compareKeys(a, b) < 0; });
    // The keys hold the names themselves, so the array can be emptied and refilled in sorted
    // order.
    names.clearQuick();
    for (const auto& key : keys)
        names.add(key.name);
}
} // namespace PresetNames
