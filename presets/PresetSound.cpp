/*
 * Turns the live parameters, a stored tree or the defaults into lists of normalised floats that
 * can be compared index by index. One walk over the processor's parameters builds each list, so
 * lists made from the same state with the same leftOut line up. Stored and default values also
 * pass through the parameter's own conversions, while live values are read as they are.
 */
#include "PresetSound.h"

#include <cmath>

namespace PresetSound
{
namespace
{
const juce::Identifier idProperty{"id"}, valueProperty{"value"};

template <typename Function>
Values forEachParameter(const juce::AudioProcessorValueTreeState& state, const juce::StringArray& leftOut,
                        Function valueOf)
{
    Values values;
    for (auto* parameter : state.processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (!leftOut.contains(ranged->getParameterID()))
                values.push_back(valueOf(*ranged));
    return values;
}

// The framework hands a parameter convertTo0to1 of a plain value; the parameter keeps
// convertFrom0to1 of that, within its range and on its steps.
float heldNormalised(const juce::RangedAudioParameter& parameter, float plain)
{
    return parameter.convertTo0to1(parameter.convertFrom0to1(parameter.convertTo0to1(plain)));
}
} // namespace

Values current(const juce::AudioProcessorValueTreeState& state, const juce::StringArray& leftOut)
{
    return forEachParameter(state, leftOut, [](const juce::RangedAudioParameter& p) { return p.getValue(); });
}

Values stored(const juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state,
              const juce::StringArray& leftOut)
{
    return forEachParameter(state, leftOut,
                            [&tree](const juce::RangedAudioParameter& p)
                            {
                                const auto child = tree.getChildWithProperty(idProperty, p.getParameterID());
                                // A missing child is an invalid tree without properties, so it
                                // takes the default just as a child without a value does. The
                                // default is normalised and is made plain here to match the stored
                                // values.
                                const float plain = child.hasProperty(valueProperty)
                                                        ? (float)child.getProperty(valueProperty)
                                                        : p.convertFrom0to1(p.getDefaultValue());
                                return heldNormalised(p, plain);
                            });
}

Values defaults(const juce::AudioProcessorValueTreeState& state, const juce::StringArray& leftOut)
{
    // The tree has no children, so every parameter falls back to its default, rounded as a loaded
    // value would be.
    return stored(juce::ValueTree(state.state.getType()), state, leftOut);
}

bool differ(const Values& a, const Values& b)
{
    constexpr float sameValue = 1.0e-6f;
    // Guards the indexing of b below.
    if (a.size() != b.size())
        return true;
    // Comparisons with NaN are false, so the negated <= reports a NaN as a difference where a
    // plain > would miss it.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::abs(a[i] - b[i]) <= sameValue))
            return true;
    return false;
}
} // namespace PresetSound
