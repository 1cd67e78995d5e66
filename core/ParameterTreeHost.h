#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "Parameters.h"

// The processor's parameter set and value-tree state without its engine: enough for the preset
// tools and tests, which work on the tree and never on audio.
class ParameterTreeHost : public juce::AudioProcessor
{
  public:
    ParameterTreeHost() : valueTreeState(*this, nullptr, Parameters::treeType, Parameters::createLayout()) {}

    juce::AudioProcessorValueTreeState& getValueTreeState() noexcept { return valueTreeState; }

    // Sets a parameter by ID to a plain value, as a control or the host would.
    void setPlainValue(const juce::String& id, float value)
    {
        auto* parameter = valueTreeState.getParameter(id);
        jassert(parameter != nullptr);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    float getPlainValue(const juce::String& id) const
    {
        return valueTreeState.getRawParameterValue(id)->load();
    }

    const juce::String getName() const override { return "ParameterTreeHost"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

  private:
    juce::AudioProcessorValueTreeState valueTreeState;
};
