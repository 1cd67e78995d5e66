/*
 * Builds the layout of the plug-in's parameters and translates their plain values to text and
 * back. createLayout gives each float and selector parameter two routes: a function that formats
 * its value, and a lambda holding the parameter's ID that hands typed text to valueForText. There
 * the ID picks the parser, and an empty optional comes back when the text means nothing, which
 * leaves the fallback to the caller. A change to a text's unit or scale therefore needs the
 * matching branch of valueForText changed with it.
 */
#include "Parameters.h"

#include <cmath>

#include "DecimalNumber.h"
#include "ImpulseResponseFiles.h"
#include "SelectorParameter.h"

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

// The reading lambda keeps its own copy of the ID, since it runs long after this call has
// returned.
std::unique_ptr<juce::AudioParameterFloat> makeFloat(const juce::String& id, float minimum, float maximum,
                                                     float interval, float skew, float defaultValue,
                                                     TextFunction text = nullptr)
{
    // A text that is no value keeps the framework's reading (its leading number).
    auto attributes = FloatAttributes().withValueFromStringFunction(
        [id](const juce::String& typed) { return valueForText(id, typed).value_or(typed.getFloatValue()); });
    if (text != nullptr)
        attributes = attributes.withStringFromValueFunction([text](float value, int) { return text(value); });

    return std::make_unique<juce::AudioParameterFloat>(
        idOf(id), id, juce::NormalisableRange<float>(minimum, maximum, interval, skew), defaultValue,
        attributes);
}

int rounded(double value)
{
    return juce::roundToInt(value);
}

// A decimal number followed by nothing but spaces and, optionally, one of the units (any case).
// The unit's scale multiplies the number.
struct Unit
{
    const char* name;
    double scale;
};

std::optional<double> numberWithUnit(const juce::String& text, std::initializer_list<Unit> units)
{
    // The pointers below point into this string, so it must stay alive until both parts are cut
    // out.
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();
    const auto start = p;
    if (DecimalNumber::skipSignAndMantissa(p) == 0)
        return std::nullopt;
    // p has moved past the number by now, so start to p is the number and the remainder can only
    // be a unit: "2.5 kHz" splits into 2.5 and "kHz" and gives 2500.
    const auto number = juce::String(start, p).getDoubleValue();
    const auto rest = juce::String(p).trim();
    if (rest.isEmpty())
        return number;
    for (const auto& unit : units)
        if (rest.equalsIgnoreCase(unit.name))
            return number * unit.scale;
    return std::nullopt;
}

std::optional<float> toFloat(std::optional<double> value, double scale = 1.0, double offset = 0.0)
{
    // Empty and non-finite numbers stop here, before scaling, so callers can pass a parser's
    // result straight in.
    if (!value.has_value() || !std::isfinite(*value))
        return std::nullopt;
    return (float)(*value * scale + offset);
}

// A setting's index from a plain value a host or the processor holds: rounded, within 0 .. count - 1.
int settingIndex(float value, int count)
{
    // Zero and negative values end here too, so the upper limit is all that is left to apply: with
    // seven settings 2.6 gives 3 and 9 gives 6.
    if (!(value > 0.0f)) // also NaN
        return 0;
    return std::min(juce::roundToInt(value), count - 1);
}

std::unique_ptr<SelectorParameter> makeSelector(const juce::String& id, int count, int defaultIndex,
                                                juce::String (*text)(float))
{
    // Unlike makeFloat, this passes an empty result on, because SelectorParameter has its own
    // answer to unreadable text.
    return std::make_unique<SelectorParameter>(idOf(id), id, count, defaultIndex, text,
                                               [id](const juce::String& typed)
                                               { return valueForText(id, typed); });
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
    // Rounding matters because many percentages have no exact float: 0.29f times 100 lies just
    // below 29 and would show as 28% if cut off.
    return juce::String(rounded((double)value * 100.0)) + "%";
}

juce::String widthText(float value)
{
    return juce::String(rounded((double)value * 100.0)) + "%";
}

juce::String preDelayText(float milliseconds)
{
    return juce::String(milliseconds, 2) + "ms";
}

juce::String lowpassText(float hertz)
{
    // Only the exact end of the range reads "Off"; 19999.6 still shows as "20000Hz".
    return hertz == 20000.0f ? juce::String("Off") : juce::String(rounded(hertz)) + "Hz";
}

juce::String highpassText(float hertz)
{
    return hertz == 20.0f ? juce::String("Off") : juce::String(rounded(hertz)) + "Hz";
}

// Drive 25.5 shows as 50%, since 24.5 * 100 / 49 is 50; valueForText holds the inverse.
juce::String driveText(float value)
{
    // Percent of the drive travel 1..50.
    return juce::String(rounded(((double)value - 1.0) * 100.0 / 49.0)) + "%";
}

juce::String timeText(float index)
{
    const auto seconds =
        ImpulseResponseFiles::decaySeconds[settingIndex(index, ImpulseResponseFiles::decayTimeCount)];
    // The shortest decimal form, with a point whatever the host's locale: "1 sec", "2.5 sec".
    const bool whole = seconds == std::floor(seconds);
    return juce::String(seconds, whole ? 0 : 1) + " sec";
}

juce::String plateText(float index)
{
    return ImpulseResponseFiles::plateNames[settingIndex(index, ImpulseResponseFiles::plateCount)];
}

std::optional<double> secondsIn(const juce::String& text)
{
    const auto seconds = numberWithUnit(
        text, {{"s", 1.0}, {"sec", 1.0}, {"secs", 1.0}, {"second", 1.0}, {"seconds", 1.0}, {"ms", 0.001}});
    // An infinite number would be equally far from every decay time and leave nearestTimeIndex at
    // 0, a false match, so it counts as no number.
    if (!seconds.has_value() || !std::isfinite(*seconds))
        return std::nullopt;
    return seconds;
}

int nearestTimeIndex(double seconds)
{
    // The strict comparison keeps the earlier index on a tie, which is the shorter time only while
    // the table ascends.
    int nearest = 0;
    for (int index = 1; index < ImpulseResponseFiles::decayTimeCount; ++index)
        if (std::abs(ImpulseResponseFiles::decaySeconds[index] - seconds) <
            std::abs(ImpulseResponseFiles::decaySeconds[nearest] - seconds))
            nearest = index;
    return nearest;
}

std::optional<int> plateIndexNamed(const juce::String& text)
{
    const auto name = text.trim();
    for (int index = 0; index < ImpulseResponseFiles::plateCount; ++index)
        if (name.equalsIgnoreCase(ImpulseResponseFiles::plateNames[index]))
            return index;
    return std::nullopt;
}

std::optional<float> valueForText(const juce::String& parameterID, const juce::String& text)
{
    namespace Id = ParameterIds;
    // The scale stays 1.0 so that "22" and "22%" both parse to 22; the step to the plain value is
    // left to toFloat, which applies it to either form.
    const Unit percent{"%", 1.0};
    if (parameterID == Id::inputGain || parameterID == Id::outputGain)
        return toFloat(numberWithUnit(text, {{"dB", 1.0}}));
    if (parameterID == Id::mix || parameterID == Id::width)
        return toFloat(numberWithUnit(text, {percent}), 0.01);
    // Undoes driveText: "50%" gives 50 * 0.49 + 1 = 25.5.
    if (parameterID == Id::drive)
        return toFloat(numberWithUnit(text, {percent}), 49.0 / 100.0, 1.0);
    // Seconds are not understood here: "1 s" yields nothing, and makeFloat's lambda then takes the
    // leading number, 1 ms.
    if (parameterID == Id::preDelay)
        return toFloat(numberWithUnit(text, {{"ms", 1.0}}));
    if (parameterID == Id::lowpass || parameterID == Id::highpass)
    {
        // "Off" has to be caught before the number parser, which would reject it and leave
        // makeFloat's lambda to read it as 0.
        if (text.trim().equalsIgnoreCase("Off"))
            return parameterID == Id::lowpass ? 20000.0f : 20.0f;
        return toFloat(numberWithUnit(text, {{"Hz", 1.0}, {"kHz", 1000.0}}));
    }
    if (parameterID == Id::time)
    {
        const auto seconds = secondsIn(text);
        return seconds.has_value() ? std::optional<float>((float)nearestTimeIndex(*seconds)) : std::nullopt;
    }
    if (parameterID == Id::plate)
    {
        const auto plate = plateIndexNamed(text);
        return plate.has_value() ? std::optional<float>((float)*plate) : std::nullopt;
    }
    return std::nullopt;
}

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    namespace Id = ParameterIds;

    auto drive = makeFloat(Id::drive, 1.0f, 50.0f, 0.0f, 1.0f, 1.0f, driveText);
    auto modulate = makeBool(Id::modulate, true);
    auto highpass = makeFloat(Id::highpass, 20.0f, 20000.0f, 0.0f, frequencySkew, 20.0f, highpassText);
    auto lowpass = makeFloat(Id::lowpass, 20.0f, 20000.0f, 0.0f, frequencySkew, 20000.0f, lowpassText);
    // The skew gives short delays most of the travel: the middle position is 500 * 0.5^5, about
    // 15.6 ms.
    auto preDelay = makeFloat(Id::preDelay, 0.0f, 500.0f, 0.0f, 0.2f, 2.8f, preDelayText);
    auto width = makeFloat(Id::width, 0.0f, 2.0f, 0.0f, 1.0f, 1.0f, widthText);
    // Time and Plate keep the stored indices and ranges (0..6, 0..4, default EMT at 2.5 sec).
    auto plate = makeSelector(Id::plate, ImpulseResponseFiles::plateCount, 2, plateText);
    auto mix = makeFloat(Id::mix, 0.0f, 1.0f, 0.0f, 1.0f, 0.3f, mixText);
    auto time = makeSelector(Id::time, ImpulseResponseFiles::decayTimeCount, 2, timeText);
    auto outputGain = makeFloat(Id::outputGain, -18.0f, 18.0f, 0.0f, 1.0f, 0.0f, gainText);
    auto inputGain = makeFloat(Id::inputGain, -18.0f, 18.0f, 0.0f, 1.0f, 0.0f, gainText);
    auto bypass = makeBool(Id::bypass, false);

    // The order of this call, not the order of creation above, sets the indices hosts see. It has
    // to match ParameterIds::registrationOrder.
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::move(bypass), std::move(inputGain), std::move(outputGain), std::move(time),
               std::move(mix), std::move(plate), std::move(width), std::move(preDelay), std::move(lowpass),
               std::move(highpass), std::move(modulate), std::move(drive));
    return layout;
}
} // namespace Parameters
