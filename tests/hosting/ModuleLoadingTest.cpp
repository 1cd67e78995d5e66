#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "BuiltModules.h"
#include "HostExpectations.h"

// The built LV2 bundle, loaded as LV2 hosts load it. The VST3 module's loading cases are shared
// with the Windows host test (tests/host-cases).
namespace
{
using BuiltModules::lv2Uri;
namespace Expected = HostExpectations;
} // namespace

// The host's bypass button and the plug-in's own "Bypass" are one parameter, in both formats (the
// LV2 host's bypass is the port designated lv2:enabled, which the framework's host turns back into
// a bypass parameter).
TEST(BothModules, HostBypassIsThePluginsOwnBypass)
{
    for (const auto format : {BuiltModules::Format::vst3, BuiltModules::Format::lv2})
    {
        SCOPED_TRACE(BuiltModules::nameOf(format));
        auto instance = BuiltModules::load(format, 48000.0, 256);
        ASSERT_NE(instance, nullptr);
        auto* hostBypass = instance->getBypassParameter();
        ASSERT_NE(hostBypass, nullptr);
        int named = 0;
        for (auto* parameter : instance->getParameters())
            named += parameter->getName(64) == "Bypass" ? 1 : 0;
        EXPECT_EQ(named, 1) << "parameters named Bypass";
        EXPECT_EQ(hostBypass->getName(64), "Bypass");

        for (const float value : {1.0f, 0.0f, 1.0f})
        {
            hostBypass->setValueNotifyingHost(value);
            EXPECT_EQ(BuiltModules::parameterNamed(*instance, "Bypass")->getValue(), value);
            if (format == BuiltModules::Format::vst3)
                EXPECT_EQ(hostBypass->getText(value, 64), value > 0.5f ? "On" : "Off");
        }
    }
}

TEST(Lv2Module, LoadsAndRunsAudioKeepingLengthAndChannels)
{
    juce::LV2PluginFormat format;
    const auto uris = format.searchPathsForPlugins(
        juce::FileSearchPath(BuiltModules::lv2Bundle().getParentDirectory().getFullPathName()), true, false);
    // The host sees this build's bundle and nothing installed on the machine.
    ASSERT_EQ(uris, juce::StringArray(lv2Uri)) << uris.joinIntoString(", ");

    juce::PluginDescription description;
    auto instance = BuiltModules::instantiate(format, lv2Uri, 44100.0, 512, &description);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(description.name, Expected::pluginName);
    EXPECT_EQ(description.manufacturerName, Expected::vendor);
    EXPECT_GE(instance->getParameters().size(), Expected::parameterCount);

    instance->setPlayConfigDetails(2, 2, 44100.0, 512);
    instance->prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    juce::Random random(7);
    float energy = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample(c, n, random.nextFloat() - 0.5f);
        instance->processBlock(buffer, midi);
        ASSERT_EQ(buffer.getNumChannels(), 2);
        ASSERT_EQ(buffer.getNumSamples(), 512);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, n)));
                energy += buffer.getSample(c, n) * buffer.getSample(c, n);
            }
    }
    EXPECT_GT(energy, 1.0f) << "the plug-in passes audio through";
    instance->releaseResources();
}
