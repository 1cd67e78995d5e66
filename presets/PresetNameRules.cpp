/*
 * Checks a typed preset name and words the reason when it cannot be used; the length is looked at
 * only when no character is refused.
 */
#include "PresetNameRules.h"

namespace PresetNameRules
{
namespace
{
bool isControl(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

juce::String describeRefused(const juce::String& name)
{
    juce::StringArray refused;
    for (auto p = name.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (isAllowedCharacter(c))
            continue;
        // Control characters share one label, so a tab and a line feed together are reported once.
        refused.addIfNotAlreadyThere(isControl(c) ? juce::String("CONTROL CHARACTERS")
                                                  : "\"" + juce::String::charToString(c) + "\"");
    }
    return refused.isEmpty() ? juce::String() : refused.joinIntoString(" ") + " CANNOT BE PART OF A NAME";
}
} // namespace

bool isAllowedCharacter(juce::juce_wchar c)
{
    return !isControl(c) && c != '/' && c != '\\' && c != ':';
}

juce::String problemWith(const juce::String& name)
{
    if (const auto refused = describeRefused(name); refused.isNotEmpty())
        return refused;
    // Only the length ignores surrounding white space: a trailing tab has already been refused
    // above.
    const int length = name.trim().length();
    if (length > maximumLength)
        return "AT MOST " + juce::String(maximumLength) + " CHARACTERS (THIS NAME HAS " +
               juce::String(length) + ")";
    return {};
}
} // namespace PresetNameRules
