#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "HostExpectations.h"
#include "HostPlatform.h"
#include "MessageLoop.h"

// The module driven through the framework's VST3 hosting, as a host drives it: what it shows of
// the plug-in, the texts of its parameters, its bypass and its state.
namespace
{
using HostPlatform::loadVst3;
namespace Expected = HostExpectations;

// The module at 48 kHz in blocks of 512, where it shows at least the expected parameters; null
// (and a failure) where it does not load or shows fewer.
std::unique_ptr<juce::AudioPluginInstance> loadWithTheExpectedParameters()
{
    auto instance = loadVst3(48000.0, 512);
    if (instance != nullptr && instance->getParameters().size() < Expected::parameterCount)
    {
        ADD_FAILURE() << "the module shows " << instance->getParameters().size() << " parameters, fewer than "
                      << Expected::parameterCount;
        return nullptr;
    }
    return instance;
}
} // namespace

TEST(Vst3Host, SeesIdentityParametersAndThePluginsBypassAsItsBypass)
{
    juce::PluginDescription description;
    auto instance = loadVst3(48000.0, 512, &description);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(description.name, Expected::pluginName);
    EXPECT_EQ(description.manufacturerName, Expected::vendor);
    EXPECT_EQ(description.version, Expected::version);
    EXPECT_EQ(description.category, Expected::category);
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, Expected::inputChannels);
    EXPECT_EQ(description.numOutputChannels, Expected::outputChannels);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ(parameters.size(), Expected::vst3ParameterCount);
    for (int i = 0; i < Expected::parameterCount; ++i)
    {
        const auto& id = Expected::parameterIds[i];
        SCOPED_TRACE(id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getName(1024), id);
        EXPECT_EQ(hosted->getParameterID(), juce::String(Expected::vst3ParameterId(id)));
        EXPECT_NE(hosted->getParameterID(), juce::String(Expected::wrapperBypassParameterId));
    }
    // The framework's host takes the parameter flagged kIsBypass as the host's bypass; the wrapper
    // adds none of its own.
    EXPECT_EQ(instance->getBypassParameter(), parameters[Expected::bypassIndex]);

    // One program: the wrapper publishes no program-change parameter for it, and the framework's
    // host finds programs through that parameter, so it sees none (ProgramList.* reads the list).
    EXPECT_EQ(instance->getNumPrograms(), 0);
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_TRUE(instance->hasEditor());

    // The plug-in reports its latency, 1.5 ms of dry delay, when prepared; the wrapper tells the
    // host through restartComponent, delivered on the message thread.
    for (const double rate : {48000.0, 44100.0, 96000.0})
    {
        const int latency = Expected::latencySamplesAt(rate);
        instance->prepareToPlay(rate, 512);
        for (int wait = 0; wait < 50 && instance->getLatencySamples() != latency; ++wait)
            runMessagesFor(20);
        EXPECT_EQ(instance->getLatencySamples(), latency) << rate;
        instance->releaseResources();
    }
}

TEST(Vst3Host, ParameterTextsAsTheHostShowsThem)
{
    const auto instance = loadWithTheExpectedParameters();
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();

    for (int i = 0; i < Expected::parameterCount; ++i)
        EXPECT_EQ(parameters[i]->getText(parameters[i]->getDefaultValue(), 1024), Expected::defaultTexts[i])
            << Expected::parameterIds[i];
    for (const auto& c : Expected::parameterTexts)
        EXPECT_EQ(parameters[c.index]->getText(c.normalised, 1024), c.text)
            << Expected::parameterIds[c.index] << " at " << c.normalised;
}

TEST(Vst3Host, SteppedParametersStepAndTheOthersAreContinuous)
{
    const auto instance = loadWithTheExpectedParameters();
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();
    for (int i = 0; i < Expected::parameterCount; ++i)
    {
        const auto steps = Expected::parameterSteps[i];
        EXPECT_EQ(parameters[i]->isDiscrete(), steps > 0) << Expected::parameterIds[i];
        EXPECT_EQ(parameters[i]->getNumSteps(),
                  steps > 0 ? steps : juce::AudioProcessor::getDefaultNumParameterSteps())
            << Expected::parameterIds[i];
    }
}

// The host's bypass button and the plug-in's own "Bypass" are one parameter.
TEST(Vst3Host, HostBypassIsThePluginsOwnBypass)
{
    auto instance = loadVst3(48000.0, 256);
    ASSERT_NE(instance, nullptr);
    auto* pluginBypass = instance->getParameters()[Expected::bypassIndex];
    auto* hostBypass = instance->getBypassParameter();
    ASSERT_EQ(hostBypass, pluginBypass);
    for (const float value : {1.0f, 0.0f, 1.0f})
    {
        hostBypass->setValueNotifyingHost(value);
        EXPECT_EQ(pluginBypass->getValue(), value);
        EXPECT_EQ(hostBypass->getText(value, 64), value > 0.5f ? "On" : "Off");
    }
}

TEST(Vst3Host, StateRoundTripGivesIdenticalBytesAndValues)
{
    auto instance = loadVst3(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    auto& parameters = instance->getParameters();
    parameters[4]->setValueNotifyingHost(0.8f);  // Mix
    parameters[7]->setValueNotifyingHost(0.3f);  // Pre Delay
    parameters[5]->setValueNotifyingHost(0.25f); // Plate

    juce::MemoryBlock first;
    instance->getStateInformation(first);
    ASSERT_GT(first.getSize(), 8u);

    auto restored = loadVst3(48000.0, 512);
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(first.getData(), (int)first.getSize());
    juce::MemoryBlock second;
    restored->getStateInformation(second);
    EXPECT_TRUE(first == second) << "get -> set -> get changed the state";

    for (int i = 0; i < Expected::parameterCount; ++i)
        EXPECT_FLOAT_EQ(restored->getParameters()[i]->getValue(), parameters[i]->getValue()) << i;
}
