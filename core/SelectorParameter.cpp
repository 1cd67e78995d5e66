/*
 * A float parameter restricted to the whole numbers 0 to count - 1, which reports itself to hosts
 * as a set of separate steps.
 */
#include "SelectorParameter.h"

SelectorParameter::SelectorParameter(const juce::ParameterID& id, const juce::String& nameToUse,
                                     int countToUse, int defaultIndex,
                                     std::function<juce::String(float index)> text, TextReader readTextToUse)
    : juce::AudioParameterFloat(id, nameToUse,
                                juce::NormalisableRange<float>(0.0f, (float)(countToUse - 1), 1.0f),
                                (float)defaultIndex,
                                juce::AudioParameterFloatAttributes().withStringFromValueFunction(
                                    [text = std::move(text)](float index, int) { return text(index); })),
      count(countToUse), readText(std::move(readTextToUse))
{
}

bool SelectorParameter::isDiscrete() const
{
    return true;
}

int SelectorParameter::getNumSteps() const
{
    return count;
}

float SelectorParameter::getValueForText(const juce::String& text) const
{
    // Unreadable text resolves to the current value, so a mistyped entry leaves the selection
    // alone. The result must be normalised: with seven settings, index 3 returns 0.5.
    const auto index = readText(text);
    return convertTo0to1(index.has_value() ? *index : get());
}
