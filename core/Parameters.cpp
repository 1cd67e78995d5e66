#include "core/Parameters.h"

namespace Parameters
{
namespace
{
using FloatAttributes = juce::AudioParameterFloatAttributes;
using TextFunction = juce::String (*)(float);

juce::ParameterID idOf(const juce::String& id)
{
    return juce::ParameterID{id, versionHint};
}

// The frequency controls put 1 kHz at mid-travel: log(0.5) / log(980 / 19980) in single precision.
constexpr float frequencySkew = 0.229905f;

std::unique_ptr<juce::AudioParameterFloat> makeFloat(const juce::String& id, float minimum, float maximum,
                                                     float interval, float skew, float defaultValue,
                                                     TextFunction text = nullptr)
{
    FloatAttributes attributes;
    if (text != nullptr)
        attributes = attributes.withStringFromValueFunction([text](float value, int) { return text(value); });

    return std::make_unique<juce::AudioParameterFloat>(
        idOf(id), id, juce::NormalisableRange<float>(minimum, maximum, interval, skew), defaultValue,
        attributes);
}

std::unique_ptr<juce::AudioParameterBool> makeBool(const juce::String& id, bool defaultValue)
{
    return std::make_unique<juce::AudioParameterBool>(idOf(id), id, defaultValue);
}
} // namespace

juce::String gainText(float decibels)
{
    return juce::String(decibels, 2) + "dB";
}

juce::String mixText(float value)
{
    return juce::String((int)((double)value * 100.0)) + "%";
}

juce::String widthText(float value)
{
    return juce::String(value * 100.0f, 2) + "%";
}

juce::String preDelayText(float milliseconds)
{
    return juce::String(milliseconds, 2) + "ms";
}

juce::String lowpassText(float hertz)
{
    return hertz == 20000.0f ? juce::String("Off") : juce::String((int)hertz) + "Hz";
}

juce::String highpassText(float hertz)
{
    return hertz == 20.0f ? juce::String("Off") : juce::String((int)hertz) + "Hz";
}

juce::String driveText(float value)
{
    // Percent of the drive travel 1..50; 2.0408163 is 100/49 in single precision.
    return juce::String((int)((value - 1.0f) * 2.0408163f)) + "%";
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    namespace Id = ParameterIds;

    auto drive = makeFloat(Id::drive, 1.0f, 50.0f, 0.0f, 1.0f, 1.0f, driveText);
    auto modulate = makeBool(Id::modulate, true);
    auto highpass = makeFloat(Id::highpass, 20.0f, 20000.0f, 0.0f, frequencySkew, 20.0f, highpassText);
    auto lowpass = makeFloat(Id::lowpass, 20.0f, 20000.0f, 0.0f, frequencySkew, 20000.0f, lowpassText);
    auto preDelay = makeFloat(Id::preDelay, 0.0f, 500.0f, 0.0f, 0.2f, 2.8f, preDelayText);
    auto width = makeFloat(Id::width, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f, widthText);
    auto plate = makeFloat(Id::plate, 0.0f, 4.0f, 1.0f, 1.0f, 2.0f);
    auto mix = makeFloat(Id::mix, 0.0f, 1.0f, 0.0f, 1.0f, 0.3f, mixText);
    auto time = makeFloat(Id::time, 0.0f, 6.0f, 1.0f, 1.0f, 2.0f);
    auto outputGain = makeFloat(Id::outputGain, -18.0f, 18.0f, 0.0f, 1.0f, 0.0f, gainText);
    auto inputGain = makeFloat(Id::inputGain, -18.0f, 18.0f, 0.0f, 1.0f, 0.0f, gainText);
    auto bypass = makeBool(Id::bypass, false);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::move(bypass), std::move(inputGain), std::move(outputGain), std::move(time),
               std::move(mix), std::move(plate), std::move(width), std::move(preDelay), std::move(lowpass),
               std::move(highpass), std::move(modulate), std::move(drive));
    return layout;
}
} // namespace Parameters
