#pragma once

#include <functional>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

// A parameter that selects one of a few settings (a decay time, a plate) by its index. It is the
// float 0 .. count - 1 in steps of 1 that every release has saved, normalised and automated, so
// projects, presets and automation keep their meaning; hosts are told it has exactly count
// steps, so their generic controls and automation lanes move from setting to setting.
//
// The framework's float parameter reports itself continuous (VST3 step count 0 from
// AudioProcessorParameter::getNumSteps(), isDiscrete() false), whatever its interval.
class SelectorParameter : public juce::AudioParameterFloat
{
  public:
    // readText: the index a typed or host text names, or nothing for a text that names no
    // setting; such a text leaves the parameter where it is.
    using TextReader = std::function<std::optional<float>(const juce::String&)>;

    SelectorParameter(const juce::ParameterID& id, const juce::String& nameToUse, int count, int defaultIndex,
                      std::function<juce::String(float index)> text, TextReader readText);

    bool isDiscrete() const override;
    int getNumSteps() const override;

  private:
    float getValueForText(const juce::String& text) const override;

    const int count;
    const TextReader readText;
};
