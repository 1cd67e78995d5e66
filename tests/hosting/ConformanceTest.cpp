#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "HostExpectations.h"
#include "PluginChunks.h"

// The built modules driven as hosts drive them: many rates and block sizes, hostile signals,
// every factory preset, the latency they report, state round trips within and across formats.
namespace
{
using BuiltModules::Format;
using HostDrive::Signal;

using BuiltModules::parameterNamed;

const juce::StringArray& parameterNames = HostExpectations::parameterIds;

// The plug-in's parameter values as its chunk holds them, by ID.
std::map<juce::String, juce::String> parameterValuesIn(const juce::MemoryBlock& chunk)
{
    std::map<juce::String, juce::String> values;
    if (const auto xml = PluginChunks::xmlOf(chunk))
        for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
            values[param->getStringAttribute("id")] = param->getStringAttribute("value");
    return values;
}

class ModuleConformance : public ::testing::TestWithParam<Format>
{
  protected:
    std::unique_ptr<juce::AudioPluginInstance> loadPrepared(double rate, int block)
    {
        auto instance = BuiltModules::load(GetParam(), rate, block);
        if (instance != nullptr)
            instance->prepareToPlay(rate, block);
        return instance;
    }
};

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltModules::nameOf(info.param);
}

juce::Array<juce::File> factoryPresets()
{
    return juce::File(CORVANE_FACTORY_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.preset");
}

// Index of the largest magnitude in the first channel.
int peakIndex(const juce::AudioBuffer<float>& buffer)
{
    int best = 0;
    for (int n = 1; n < buffer.getNumSamples(); ++n)
        if (std::abs(buffer.getSample(0, n)) > std::abs(buffer.getSample(0, best)))
            best = n;
    return best;
}
} // namespace

TEST_P(ModuleConformance, OutputStaysFiniteAcrossRatesBlockSizesAndSignals)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto instance = loadPrepared(rate, HostDrive::largestMixedBlock);
        ASSERT_NE(instance, nullptr);
        juce::Random random(11);
        for (const auto signal : {Signal::noise, Signal::silence, Signal::fullScaleSquare})
            EXPECT_EQ(HostDrive::processMixedBlocks(*instance, signal, 30, random), 0)
                << rate << " Hz, signal " << (int)signal;
        instance->releaseResources();
    }
}

TEST_P(ModuleConformance, EveryFactoryPresetGivesFiniteOutput)
{
    const auto presets = factoryPresets();
    ASSERT_GE(presets.size(), 20) << CORVANE_FACTORY_PRESET_DIR;

    auto instance = loadPrepared(48000.0, HostDrive::largestMixedBlock);
    ASSERT_NE(instance, nullptr);
    juce::Random random(13);
    for (const auto& preset : presets)
    {
        const auto chunk = HostDrive::chunkFromPresetFile(preset);
        ASSERT_GT(chunk.getSize(), 8u) << preset.getFileName();
        ASSERT_TRUE(PluginChunks::setChunk(GetParam(), *instance, chunk));
        // The plug-in stores the preset's name with its state, so the chunk shows it arrived.
        const auto written = PluginChunks::xmlOf(PluginChunks::chunk(GetParam(), *instance));
        ASSERT_NE(written, nullptr) << preset.getFileName();
        EXPECT_EQ(written->getStringAttribute("presetName"), preset.getFileNameWithoutExtension());
        for (const auto signal : {Signal::noise, Signal::fullScaleSquare, Signal::silence})
            EXPECT_EQ(HostDrive::processMixedBlocks(*instance, signal, 20, random), 0)
                << preset.getFileName() << ", signal " << (int)signal;
    }
}

TEST_P(ModuleConformance, ReportedLatencyEqualsTheDelayOfTheDryPath)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        constexpr int block = 512;
        auto instance = loadPrepared(rate, block);
        ASSERT_NE(instance, nullptr);
        parameterNamed(*instance, "Mix")->setValueNotifyingHost(0.0f);

        // Silence first, so the parameter change and the start-up fade have settled.
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        // The wrapper tells the host the latency through the message thread, so the loop runs.
        for (int settle = 0; settle < (int)rate / block; ++settle)
        {
            buffer.clear();
            instance->processBlock(buffer, midi);
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }

        constexpr int impulseAt = 100;
        juce::AudioBuffer<float> response(2, block * 2);
        response.clear();
        for (int half = 0; half < 2; ++half)
        {
            buffer.clear();
            if (half == 0)
                buffer.setSample(0, impulseAt, 1.0f), buffer.setSample(1, impulseAt, 1.0f);
            instance->processBlock(buffer, midi);
            for (int c = 0; c < 2; ++c)
                response.copyFrom(c, half * block, buffer, c, 0, block);
        }
        const int measured = peakIndex(response) - impulseAt;
        EXPECT_EQ(instance->getLatencySamples(), measured) << rate << " Hz";
        // The dry delay is the latency itself, a whole number of samples: the impulse comes back
        // whole, at unity gain, on that one sample.
        EXPECT_NEAR(response.getSample(0, impulseAt + measured), 1.0f, 1e-5f) << rate << " Hz";
        EXPECT_NEAR(response.getSample(0, impulseAt + measured + 1), 0.0f, 1e-5f) << rate << " Hz";
    }
}

TEST_P(ModuleConformance, StateRoundTripGivesIdenticalBytesAndValues)
{
    auto instance = BuiltModules::load(GetParam(), 48000.0, 512);
    ASSERT_NE(instance, nullptr);
    parameterNamed(*instance, "Mix")->setValueNotifyingHost(0.8f);
    parameterNamed(*instance, "Pre Delay")->setValueNotifyingHost(0.3f);
    parameterNamed(*instance, "Plate")->setValueNotifyingHost(0.25f);

    const auto first = PluginChunks::hostState(*instance);
    ASSERT_GT(first.getSize(), 8u);

    auto restored = BuiltModules::load(GetParam(), 48000.0, 512);
    ASSERT_NE(restored, nullptr);
    restored->prepareToPlay(48000.0, 512);
    restored->setStateInformation(first.getData(), (int)first.getSize());
    juce::Random random(31);
    HostDrive::processMixedBlocks(*restored, Signal::silence, 4, random);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_TRUE(PluginChunks::chunk(GetParam(), *instance) == PluginChunks::chunk(GetParam(), *restored))
        << "get -> set -> get changed the plug-in's chunk";
    if (GetParam() == Format::vst3)
        EXPECT_TRUE(first == PluginChunks::hostState(*restored)) << "get -> set -> get changed the state";

    // The framework's LV2 host keeps showing the values it had before a restore (the plug-in holds
    // the restored ones, as its chunk above shows), so the host's view is compared for VST3 only.
    if (GetParam() == Format::vst3)
        for (const auto& name : parameterNames)
            EXPECT_FLOAT_EQ(parameterNamed(*restored, name)->getValue(),
                            parameterNamed(*instance, name)->getValue())
                << name;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ModuleConformance, ::testing::Values(Format::vst3, Format::lv2),
                         formatName);

// A project saved with one format's plug-in and opened with the other's: hosts that offer both
// let users swap, and the chunk is the same plug-in's state.
TEST(CrossFormatState, ChunkFromOneFormatRestoresTheSameParametersInTheOther)
{
    for (const auto [from, to] : {std::pair{Format::vst3, Format::lv2}, std::pair{Format::lv2, Format::vst3}})
    {
        SCOPED_TRACE(std::string(BuiltModules::nameOf(from)) + " -> " + BuiltModules::nameOf(to));
        auto source = BuiltModules::load(from, 48000.0, 512);
        auto target = BuiltModules::load(to, 48000.0, 512);
        ASSERT_NE(source, nullptr);
        ASSERT_NE(target, nullptr);

        juce::Random random(from == Format::vst3 ? 17 : 19);
        for (const auto& name : parameterNames)
            if (name != "Bypass")
                parameterNamed(*source, name)->setValueNotifyingHost(random.nextFloat());

        const auto chunk = PluginChunks::chunk(from, *source);
        ASSERT_GT(chunk.getSize(), 8u);
        ASSERT_TRUE(PluginChunks::setChunk(to, *target, chunk));

        // The target writes back what it now holds: every parameter, at full precision.
        const auto sent = parameterValuesIn(chunk);
        const auto held = parameterValuesIn(PluginChunks::chunk(to, *target));
        EXPECT_EQ(sent.size(), (size_t)HostExpectations::parameterCount);
        for (const auto& [id, value] : sent)
            EXPECT_EQ(held.count(id) ? held.at(id) : "(missing)", value) << id;
    }
}
