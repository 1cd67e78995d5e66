#include <gtest/gtest.h>

#include "BandLimited.h"
#include "EngineTestSupport.h"
#include "ImpulseResponseBank.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "WetRateConverter.h"
#include "support/SessionChecks.h"
#include "support/SessionDrive.h"

#include <cmath>
#include <limits>
#include <memory>

// The same settings must sound the same in every session: at every sample rate, in any host block
// sizes, bypassed or not, whatever ran before, and whatever values a host hands the parameters.

namespace
{
std::unique_ptr<AudioPluginAudioProcessor> preparedAt(double rate, int block = 512)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);
    return processor;
}

// A 48 kHz stereo 24-bit WAV of a sum of sines; the right channel is the left one inverted.
juce::MemoryBlock wavOfSines(const std::vector<double>& frequencies, int length)
{
    juce::AudioBuffer<float> buffer(2, length);
    for (int n = 0; n < length; ++n)
    {
        double sum = 0.0;
        for (const double f : frequencies)
            sum += 0.2 * std::sin(juce::MathConstants<double>::twoPi * f * n / 48000.0);
        buffer.setSample(0, n, (float)sum);
        buffer.setSample(1, n, (float)-sum);
    }
    juce::MemoryBlock block;
    {
        auto stream = std::make_unique<juce::MemoryOutputStream>(block, false);
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), 48000.0, 2, 24, {}, 0));
        stream.release();
        writer->writeFromAudioSampleBuffer(buffer, 0, length);
    }
    return block;
}
} // namespace

// The ideal resampling of the sines to rate r is the same sines sampled at r, read two file samples
// late and scaled by 48 kHz / r. Sines above the new Nyquist frequency must vanish, not fold back
// into the pass band (up to 0.45 r), where each of them here would land.
TEST(BandLimitedResampling, IrsMatchAnIdealResampleToWithinFiftyDecibels)
{
    struct Case
    {
        double rate;
        std::vector<double> audible, aboveNyquist;
    };
    const Case cases[] = {
        {22050.0, {440.0, 3000.0, 9000.0}, {13000.0, 17000.0}},
        {32000.0, {440.0, 5000.0, 13000.0}, {18000.0, 22000.0}},
        {44100.0, {440.0, 7000.0, 19000.0}, {}},
        {60000.0, {440.0, 7000.0, 20000.0}, {}},
    };
    constexpr int fileLength = 48000;
    for (const auto& c : cases)
    {
        std::vector<double> all = c.audible;
        all.insert(all.end(), c.aboveNyquist.begin(), c.aboveNyquist.end());
        const auto wav = wavOfSines(all, fileLength);
        ImpulseResponseBank bank;
        const int capacity = (int)(fileLength * c.rate / 48000.0);
        std::vector<float> left((size_t)capacity), right((size_t)capacity);
        ASSERT_GT(bank.decodeAndResample(wav.getData(), wav.getSize(), c.rate, left.data(), right.data(),
                                         capacity, capacity),
                  0);
        const double gain = 48000.0 / c.rate;
        double error = 0.0, signal = 0.0;
        // Away from the file's ends, where the kernel meets the silence around it.
        for (int n = capacity / 4; n < capacity * 3 / 4; ++n)
        {
            const double t = (double)n / c.rate - 2.0 / 48000.0;
            double ideal = 0.0;
            for (const double f : c.audible)
                ideal += 0.2 * gain * std::sin(juce::MathConstants<double>::twoPi * f * t);
            error += (left[(size_t)n] - ideal) * (left[(size_t)n] - ideal);
            error += (right[(size_t)n] + ideal) * (right[(size_t)n] + ideal);
            signal += 2.0 * ideal * ideal;
        }
        EXPECT_LT(10.0 * std::log10(error / signal), -50.0) << c.rate << " Hz";
    }
}

// Down to the engine's rate and back: a tone in the pass band comes back whole, delayed by the
// filters, and one above the engine's Nyquist frequency is removed rather than folded back.
TEST(WetRateConverter, PassesTheBandAndRemovesWhatLiesAboveTheEngineRate)
{
    for (const int factor : {2, 4})
    {
        WetRateConverter converter;
        converter.prepare(factor);
        const double hostRate = 48000.0 * factor;
        const double delay = converter.delayInHostSamples();
        struct Tone
        {
            double frequency, expectedGain;
        };
        for (const Tone tone : {Tone{1000.0, 1.0}, Tone{18000.0, 1.0}, Tone{30000.0, 0.0}})
        {
            const int length = (int)hostRate / 4;
            double error = 0.0, reference = 0.0;
            for (int n = 0; n < length; ++n)
            {
                const float x =
                    (float)std::sin(juce::MathConstants<double>::twoPi * tone.frequency * n / hostRate);
                StereoSample engineInput;
                if (converter.decimate({x, -x}, engineInput))
                    converter.pushWet(engineInput);
                const StereoSample y = converter.interpolate();
                if (n < length / 2)
                    continue;
                const double ideal = tone.expectedGain * std::sin(juce::MathConstants<double>::twoPi *
                                                                  tone.frequency * (n - delay) / hostRate);
                error += (y.left - ideal) * (y.left - ideal) + (y.right + ideal) * (y.right + ideal);
                reference += 2.0 * 0.5;
            }
            EXPECT_LT(10.0 * std::log10(error / reference), -60.0)
                << tone.frequency << " Hz at " << hostRate << " Hz";
        }
    }
}

// Octave-band T30 (250 Hz to 4 kHz) within 6 % and octave-band energy within 1.5 dB of 48 kHz at
// every rate hosts run at.
TEST(SessionSound, EveryRateSoundsLikeFortyEightKilohertz)
{
    constexpr int plate = 2, time = 1; // EMT, 2 s
    constexpr double seconds = 3.0;
    auto reference = preparedAt(48000.0);
    const auto expected = SessionDrive::measurePlate(*reference, 48000.0, plate, time, seconds);
    for (const double rate : {22050.0, 32000.0, 44100.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        auto processor = preparedAt(rate);
        const auto measured = SessionDrive::measurePlate(*processor, rate, plate, time, seconds);
        for (size_t b = 0; b < measured.size(); ++b)
        {
            const double centre = ReverbMeasures::octaveCentres[b];
            EXPECT_NEAR(measured[b].t30Seconds / expected[b].t30Seconds, 1.0, 0.06)
                << centre << " Hz band at " << rate << " Hz: " << measured[b].t30Seconds << " s against "
                << expected[b].t30Seconds << " s";
            EXPECT_NEAR(measured[b].energyDb, expected[b].energyDb, 1.5)
                << centre << " Hz band at " << rate << " Hz";
        }
    }
}

TEST(SessionSound, NoHistoryAFreshInstanceSoundsLikeOneThatRanAtAnotherRate)
{
    const auto input = SessionDrive::noise(96000 * 3, 5, 0.3f);
    for (const double earlierRate : {44100.0, 22050.0, 192000.0})
    {
        auto fresh = preparedAt(96000.0);
        auto travelled = preparedAt(earlierRate);
        SessionDrive::run(*travelled, SessionDrive::noise((int)earlierRate, 6), {512});
        travelled->releaseResources();
        travelled->setRateAndBufferSizeDetails(96000.0, 512);
        travelled->prepareToPlay(96000.0, 512);
        // Once the smoothed controls have glided from where each instance left them.
        const auto a = SessionDrive::from(SessionDrive::run(*fresh, input, {512}), 96000);
        const auto b = SessionDrive::from(SessionDrive::run(*travelled, input, {512}), 96000);
        EXPECT_EQ(SessionDrive::relativeRmsDifference(b, a), 0.0) << "after " << earlierRate << " Hz";
    }
}

// From the first block on, through a whole IR load and a plate switch during the next one, any
// host block sizes give the same output sample for sample.
TEST(SessionSound, HostBlockSizesGiveIdenticalOutputFromTheFirstBlockThroughSwitches)
{
    for (const double rate : {48000.0, 96000.0})
    {
        const auto input = SessionDrive::noise((int)(rate * 3.5), 7, 0.3f);
        const auto differences = SessionDrive::differencesAcrossBlockPatterns(
            [rate]() -> std::unique_ptr<juce::AudioProcessor> { return preparedAt(rate, 4096); }, input,
            SessionDrive::plateThenTimeSwitches(rate, 0, 5));
        ASSERT_EQ(differences.size(), SessionDrive::hostBlockPatterns.size() - 1);
        for (size_t i = 0; i < differences.size(); ++i)
            EXPECT_EQ(differences[i], 0.0) << "blocks from " << SessionDrive::hostBlockPatterns[i + 1].front()
                                           << " at " << rate << " Hz";
    }
}

// Bypassed, by the plug-in's own switch (once its fade has settled) or by the host's, the output is
// the input delayed by exactly the reported latency, at every rate.
TEST(SessionSound, BypassedOutputIsTheInputDelayedByTheReportedLatency)
{
    for (const double rate : {44100.0, 48000.0, 96000.0})
    {
        const auto input = SessionDrive::noise((int)rate, 8);
        for (const bool hostBypass : {false, true})
        {
            auto processor = preparedAt(rate);
            SessionDrive::setNormalised(*processor, "Bypass", 1.0f);
            SessionDrive::Channels output;
            if (hostBypass)
            {
                juce::AudioBuffer<float> buffer(2, 512);
                juce::MidiBuffer midi;
                output = SessionDrive::silence((int)input[0].size());
                for (int start = 0; start + 512 <= (int)input[0].size(); start += 512)
                {
                    for (int c = 0; c < 2; ++c)
                        buffer.copyFrom(c, 0, input[(size_t)c].data() + start, 512);
                    processor->processBlockBypassed(buffer, midi);
                    for (int c = 0; c < 2; ++c)
                        std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + 512,
                                  output[(size_t)c].begin() + start);
                }
            }
            else
                output = SessionDrive::run(*processor, input, {512});
            const int latency = processor->getLatencySamples();
            // The plug-in's own bypass starts from a fade; it has settled to exactly 0 long before.
            const int from = hostBypass ? 0 : (int)rate / 2;
            for (int c = 0; c < 2; ++c)
                for (int n = std::max(from, latency); n < (int)(input[0].size()) / 512 * 512; ++n)
                    ASSERT_EQ(output[(size_t)c][(size_t)n], input[(size_t)c][(size_t)(n - latency)])
                        << (hostBypass ? "host" : "own") << " bypass at " << rate << " Hz, sample " << n;
        }
    }
}

TEST(SessionSound, ADryImpulseComesBackWholeAtTheLatencyAt44100)
{
    auto processor = preparedAt(44100.0);
    SessionChecks::expectDryImpulseWholeAtTheLatency(*processor, 66);
}

TEST(SessionSound, ThirtySecondsOfSilenceAfterNoiseHoldNoSubnormalNumber)
{
    auto processor = preparedAt(48000.0);
    SessionDrive::setNormalised(*processor, "Time", SessionDrive::timeValue(6));
    SessionDrive::run(*processor, SessionDrive::noise(48000 * 4, 9), {256});
    const auto output = SessionDrive::run(*processor, SessionDrive::silence(48000 * 30), {256});
    EXPECT_EQ(SessionDrive::countNonFiniteOrSubnormal(output), 0);
}

// NaN and infinities reach the parameters' atomics unchanged from a host's automation; each must
// count as the parameter's default, never reach the engine or index past the bank.
TEST(SessionSound, NonFiniteParameterValuesCountAsTheDefaultAndNeverReachTheEngine)
{
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity()};
    const auto input = SessionDrive::noise(48000, 10, 0.3f);
    for (const auto& id : ParameterIds::registrationOrder)
        for (const float value : values)
        {
            auto processor = preparedAt(48000.0);
            auto* parameter = SessionDrive::parameter(*processor, id);
            ASSERT_NE(parameter, nullptr);
            parameter->setValue(value);
            const auto output = SessionDrive::run(*processor, input, {512});
            EXPECT_EQ(SessionDrive::countNonFiniteOrSubnormal(output), 0) << id << " = " << value;
            // The framework clamps some values on the way in; what it stores unchanged must act
            // as the default.
            if (std::isfinite(processor->getValueTreeState().getRawParameterValue(id)->load()))
                continue;
            auto withDefault = preparedAt(48000.0);
            const auto expected = SessionDrive::run(*withDefault, input, {512});
            EXPECT_EQ(SessionDrive::relativeRmsDifference(output, expected), 0.0) << id << " = " << value;
        }
}
