#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

#include "BuiltModules.h"
#include "HostExpectations.h"
#include "PluginChunks.h"
#include "support/SessionChecks.h"
#include "support/SessionDrive.h"

// The built modules must sound the same in every session: at every sample rate, in any host block
// sizes, bypassed by either switch, whatever ran before, and whatever values a host or a saved
// state hands the parameters.
namespace
{
using BuiltModules::Format;

// Prepared, and with the latency for the rate reported: the wrapper tells the host through the
// message thread.
std::unique_ptr<juce::AudioPluginInstance> loadPrepared(Format format, double rate, int block = 512)
{
    auto instance = BuiltModules::load(format, rate, block);
    if (instance != nullptr)
    {
        instance->setPlayConfigDetails(2, 2, rate, block);
        instance->prepareToPlay(rate, block);
        const int expected = HostExpectations::latencySamplesAt(rate);
        for (int wait = 0; wait < 50 && instance->getLatencySamples() != expected; ++wait)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return instance;
}

const juce::StringArray& parameterNames = HostExpectations::parameterIds;

// The plug-in's chunk with one parameter's value replaced by the text of `value` ("nan", "inf").
juce::MemoryBlock withValue(const juce::MemoryBlock& chunk, const juce::String& id, float value)
{
    auto xml = PluginChunks::xmlOf(chunk);
    if (xml == nullptr)
        return chunk;
    for (auto* param : xml->getChildWithTagNameIterator("PARAM"))
        if (param->getStringAttribute("id") == id)
            param->setAttribute("value", juce::String(value));
    juce::MemoryBlock changed;
    juce::AudioProcessor::copyXmlToBinary(*xml, changed);
    return changed;
}

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltModules::nameOf(info.param);
}

class SessionSoundThroughTheModule : public ::testing::TestWithParam<Format>
{
};
} // namespace

// Octave-band T30 (250 Hz to 4 kHz) within 6 % and octave-band energy within 1.5 dB of 48 kHz,
// for several plates and decay times at every rate hosts run at.
TEST(Vst3SessionSound, EveryRateSoundsLikeFortyEightKilohertz)
{
    struct PlateAndTime
    {
        int plate, time;
        double seconds;
    };
    const PlateAndTime cases[] = {{2, 1, 3.0}, {0, 0, 2.0}, {3, 4, 4.5}};
    const double rates[] = {22050.0, 32000.0, 44100.0, 88200.0, 96000.0, 176400.0, 192000.0};
    for (const auto& c : cases)
    {
        auto reference = loadPrepared(Format::vst3, 48000.0);
        ASSERT_NE(reference, nullptr);
        const auto expected = SessionDrive::measurePlate(*reference, 48000.0, c.plate, c.time, c.seconds);
        for (const double rate : rates)
        {
            auto instance = loadPrepared(Format::vst3, rate);
            ASSERT_NE(instance, nullptr);
            const auto measured = SessionDrive::measurePlate(*instance, rate, c.plate, c.time, c.seconds);
            for (size_t b = 0; b < measured.size(); ++b)
            {
                const double centre = ReverbMeasures::octaveCentres[b];
                EXPECT_NEAR(measured[b].t30Seconds / expected[b].t30Seconds, 1.0, 0.06)
                    << "plate " << c.plate << " time " << c.time << ", " << centre << " Hz band at " << rate
                    << " Hz: " << measured[b].t30Seconds << " s against " << expected[b].t30Seconds << " s";
                EXPECT_NEAR(measured[b].energyDb, expected[b].energyDb, 1.5)
                    << "plate " << c.plate << " time " << c.time << ", " << centre << " Hz band at " << rate
                    << " Hz";
            }
        }
    }
}

TEST_P(SessionSoundThroughTheModule, HostBlockSizesGiveIdenticalOutputFromTheFirstBlockThroughSwitches)
{
    for (const double rate : {48000.0, 96000.0})
    {
        const auto input = SessionDrive::noise((int)(rate * 3.0), 11, 0.3f);
        const auto format = GetParam();
        const auto differences = SessionDrive::differencesAcrossBlockPatterns(
            [format, rate]() -> std::unique_ptr<juce::AudioProcessor>
            {
                auto instance = loadPrepared(format, rate, 4096);
                EXPECT_NE(instance, nullptr);
                // No modulation: the oscillator keeps running between the wrapper's blocks in the
                // same way, but a host's parameter change reaches the plug-in only at a block start.
                if (instance != nullptr)
                    SessionDrive::setNormalised(*instance, "Modulate", 0.0f);
                return instance;
            },
            input, SessionDrive::plateThenTimeSwitches(rate, 4, 0));
        ASSERT_EQ(differences.size(), SessionDrive::hostBlockPatterns.size() - 1);
        for (size_t i = 0; i < differences.size(); ++i)
            EXPECT_EQ(differences[i], 0.0) << "blocks from " << SessionDrive::hostBlockPatterns[i + 1].front()
                                           << " at " << rate << " Hz";
    }
}

TEST_P(SessionSoundThroughTheModule, NoHistoryAFreshInstanceSoundsLikeOneThatRanAtAnotherRate)
{
    const auto input = SessionDrive::noise(96000 * 3, 12, 0.3f);
    auto fresh = loadPrepared(GetParam(), 96000.0);
    auto travelled = loadPrepared(GetParam(), 44100.0);
    ASSERT_TRUE(fresh != nullptr && travelled != nullptr);
    SessionDrive::run(*travelled, SessionDrive::noise(44100, 13), {512});
    travelled->releaseResources();
    travelled->setPlayConfigDetails(2, 2, 96000.0, 512);
    travelled->prepareToPlay(96000.0, 512);
    // Once the smoothed controls have glided from where each instance left them.
    const auto a = SessionDrive::from(SessionDrive::run(*fresh, input, {512}), 96000);
    const auto b = SessionDrive::from(SessionDrive::run(*travelled, input, {512}), 96000);
    EXPECT_EQ(SessionDrive::relativeRmsDifference(b, a), 0.0);
}

TEST_P(SessionSoundThroughTheModule, ADryImpulseComesBackWholeAtTheLatencyAt44100)
{
    auto instance = loadPrepared(GetParam(), 44100.0);
    ASSERT_NE(instance, nullptr);
    SessionChecks::expectDryImpulseWholeAtTheLatency(*instance, HostExpectations::latencySamplesAt(44100.0));
}

TEST_P(SessionSoundThroughTheModule, ThirtySecondsOfSilenceAfterNoiseHoldNoSubnormalNumber)
{
    auto instance = loadPrepared(GetParam(), 48000.0, 256);
    ASSERT_NE(instance, nullptr);
    SessionDrive::setNormalised(*instance, "Time", SessionDrive::timeValue(6));
    SessionDrive::run(*instance, SessionDrive::noise(48000 * 4, 14), {256});
    const auto output = SessionDrive::run(*instance, SessionDrive::silence(48000 * 30), {256});
    EXPECT_EQ(SessionDrive::countNonFiniteOrSubnormal(output), 0);
}

// The host's bypass is the plug-in's own soft bypass: switched by the host, the output glides from
// the processed signal to the input delayed by exactly the latency the host compensates, in both
// formats (VST3: the parameter flagged kIsBypass; LV2: the port designated lv2:enabled).
TEST_P(SessionSoundThroughTheModule, HostBypassGlidesToTheInputDelayedByTheReportedLatency)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        auto instance = loadPrepared(GetParam(), rate);
        ASSERT_NE(instance, nullptr);
        const auto input = SessionDrive::noise((int)rate, 15);
        const int engaged = (int)rate / 4;
        std::vector<std::vector<float>> before(2), after(2);
        for (int c = 0; c < 2; ++c)
        {
            before[(size_t)c].assign(input[(size_t)c].begin(), input[(size_t)c].begin() + engaged);
            after[(size_t)c].assign(input[(size_t)c].begin() + engaged, input[(size_t)c].end());
        }
        SessionDrive::run(*instance, before, {512});
        ASSERT_NE(instance->getBypassParameter(), nullptr);
        instance->getBypassParameter()->setValueNotifyingHost(1.0f);
        const auto output = SessionDrive::run(*instance, after, {512});
        const int latency = instance->getLatencySamples();
        EXPECT_EQ(latency, HostExpectations::latencySamplesAt(rate));

        // Soft: the first samples after the switch still carry the reverb.
        double firstDifference = 0.0;
        for (int n = 0; n < 64; ++n)
            firstDifference += std::abs(output[0][(size_t)n] - input[0][(size_t)(engaged + n - latency)]);
        EXPECT_GT(firstDifference, 1e-3) << "a hard switch at " << rate << " Hz";
        // Settled: the input, in time.
        for (int c = 0; c < 2; ++c)
            for (int n = (int)rate / 2; n < (int)after[0].size(); ++n)
                ASSERT_EQ(output[(size_t)c][(size_t)n], input[(size_t)c][(size_t)(engaged + n - latency)])
                    << "bypassed at " << rate << " Hz, sample " << n;
    }
}

// NaN and infinities on every parameter, from automation and from a saved state, leave every
// output sample finite and the plug-in running.
TEST_P(SessionSoundThroughTheModule, NonFiniteParameterValuesNeverReachTheAudio)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const auto input = SessionDrive::noise(4800, 16, 0.3f);
    auto instance = loadPrepared(GetParam(), 48000.0);
    ASSERT_NE(instance, nullptr);
    const auto defaultChunk = PluginChunks::chunk(GetParam(), *instance);
    for (const auto& name : parameterNames)
        for (const float value : values)
        {
            auto* parameter = SessionDrive::parameter(*instance, name);
            ASSERT_NE(parameter, nullptr) << name;
            const float before = parameter->getValue();
            parameter->setValue(value);
            EXPECT_EQ(SessionDrive::countNonFiniteOrSubnormal(SessionDrive::run(*instance, input, {512})), 0)
                << "automation: " << name << " = " << value;
            parameter->setValue(before);

            ASSERT_TRUE(PluginChunks::setChunk(GetParam(), *instance, withValue(defaultChunk, name, value)));
            EXPECT_EQ(SessionDrive::countNonFiniteOrSubnormal(SessionDrive::run(*instance, input, {512})), 0)
                << "state: " << name << " = " << value;
            ASSERT_TRUE(PluginChunks::setChunk(GetParam(), *instance, defaultChunk));
        }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, SessionSoundThroughTheModule,
                         ::testing::Values(Format::vst3, Format::lv2), formatName);
