#include "KnobTitles.h"

#include "CanvasLayout.h"
#include "Parameters.h"

namespace KnobTitles
{
namespace
{
struct Title
{
    const juce::String& parameterID;
    juce::Rectangle<int> knob;
    const char* text;
    float rise; // from the knob's centre up to the title's centre
    float size; // font height
};

// The generator's titles: MIX 136 above its centre at 34 pixels; the small knobs' 86 above at 26
// (Drive's on the High-pass row); the gain controls' 54 above at 26.
const std::vector<Title>& titles()
{
    namespace Id = ParameterIds;
    static const std::vector<Title> all{
        {Id::mix, CanvasLayout::mixSlider, "MIX", 136.0f, 34.0f},
        {Id::preDelay, CanvasLayout::preDelaySlider, "PRE-DELAY", 86.0f, 26.0f},
        {Id::width, CanvasLayout::widthSlider, "WIDTH", 86.0f, 26.0f},
        {Id::highpass, CanvasLayout::highpassSlider, "HIGH-PASS", 86.0f, 26.0f},
        {Id::lowpass, CanvasLayout::lowpassSlider, "LOW-PASS", 86.0f, 26.0f},
        {Id::drive, CanvasLayout::driveSlider, "DRIVE",
         86.0f + CanvasLayout::driveSlider.toFloat().getCentreY() -
             CanvasLayout::highpassSlider.toFloat().getCentreY(),
         26.0f},
        {Id::inputGain, CanvasLayout::inputGainSlider, "INPUT", 54.0f, 26.0f},
        {Id::outputGain, CanvasLayout::outputGainSlider, "OUTPUT", 54.0f, 26.0f},
    };
    return all;
}

// The box the generator centres a legend in: its width plus a font height, 1.2 font heights
// tall; a tenth wider for the titles' letter spacing.
juce::Rectangle<int> areaFor(const Title& title, const juce::Font& titleFont)
{
    constexpr float letterSpacingAllowance = 1.1f;
    const auto font = titleFont.withHeight(title.size).boldened();
    const float width = font.getStringWidthFloat(title.text) * letterSpacingAllowance + title.size;
    const auto centre = title.knob.toFloat().getCentre().translated(0.0f, -title.rise);
    return juce::Rectangle<float>(width, title.size * 1.2f).withCentre(centre).getSmallestIntegerContainer();
}
} // namespace

std::vector<juce::Rectangle<int>> areas(const juce::Font& titleFont)
{
    std::vector<juce::Rectangle<int>> result;
    for (const auto& title : titles())
        result.push_back(areaFor(title, titleFont));
    return result;
}

juce::Rectangle<int> areaOf(const juce::String& parameterID, const juce::Font& titleFont)
{
    for (const auto& title : titles())
        if (title.parameterID == parameterID)
            return areaFor(title, titleFont);
    return {};
}
} // namespace KnobTitles
