#include <gtest/gtest.h>

#include "ImpulseResponseFiles.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

namespace
{
using Set = juce::AudioChannelSet;

juce::AudioProcessor::BusesLayout layoutOf(const Set& input, const Set& output)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(input);
    layout.outputBuses.add(output);
    return layout;
}

std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor(double sampleRate, int channels = 2,
                                                             int maximumBlock = 4096)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    const auto set = channels == 1 ? Set::mono() : Set::stereo();
    EXPECT_TRUE(processor->setBusesLayout(layoutOf(set, set)));
    processor->setRateAndBufferSizeDetails(sampleRate, maximumBlock);
    processor->prepareToPlay(sampleRate, maximumBlock);
    return processor;
}
} // namespace

TEST(ProcessorLifecycle, IdentityAndHostAnswers)
{
    // Several megabytes of engine state: like hosts, always on the heap.
    const auto owner = std::make_unique<AudioPluginAudioProcessor>();
    auto& processor = *owner;
    EXPECT_EQ(processor.getName(), "Corvane");
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    // The longest bank IR (48 kHz files), the longest pre-delay (500 ms) and the modulation's
    // longest delay (20.45 ms centre + 0.409 ms swing).
    int longestFrames = 0;
    for (const auto& file : ImpulseResponseFiles::files)
        if (file.inBank)
            longestFrames = std::max(longestFrames, file.frames);
    EXPECT_NEAR(processor.getTailLengthSeconds(), longestFrames / 48000.0 + 0.5 + 0.020859, 1e-6);
    // Prepared, the IR is what the bank's slot holds of it at the rate the bank keeps: the host's,
    // or half or a quarter of it from 80 kHz up.
    for (const auto& [rate, bankRate] : {std::pair{44100.0, 44100.0}, {48000.0, 48000.0}, {96000.0, 48000.0}})
    {
        processor.setRateAndBufferSizeDetails(rate, 512);
        const double irSeconds = std::min(longestFrames / 48000.0, irSlotLength / bankRate);
        EXPECT_NEAR(processor.getTailLengthSeconds(), irSeconds + 0.5 + 0.020859, 1e-6) << rate;
    }
    // The window comes with the plug-in as the formats assemble it; a processor made without one
    // says it has none, as the framework requires of a processor whose createEditor gives none.
    EXPECT_FALSE(processor.hasEditor());
    EXPECT_EQ(processor.createEditorIfNeeded(), nullptr);
    // createPluginFilter: the plug-in as the format wrappers create it (declared by the framework).
    const auto assembled = std::unique_ptr<juce::AudioProcessor>(createPluginFilter());
    EXPECT_TRUE(assembled->hasEditor());
    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getProgramName(0), "Corvane");
    EXPECT_EQ(processor.getProgramName(1), juce::String());
    // "Bypass" is the host's bypass too.
    EXPECT_EQ(processor.getBypassParameter(), processor.getParameters()[0]);
    EXPECT_EQ(processor.getBypassParameter()->getName(64), "Bypass");
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());

    ASSERT_EQ(processor.getBusCount(true), 1);
    ASSERT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
}

TEST(ProcessorLifecycle, AcceptsOnlyMatchingMonoOrStereoLayouts)
{
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), true},
        {Set::mono(), Set::stereo(), false},
        {Set::stereo(), Set::mono(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::quadraphonic(), Set::quadraphonic(), false},
        {Set::disabled(), Set::stereo(), false},
    };
    const auto processor = std::make_unique<AudioPluginAudioProcessor>();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input.getDescription() + " -> " + c.output.getDescription());
        EXPECT_EQ(processor->checkBusesLayoutSupported(layoutOf(c.input, c.output)), c.accepted);
    }
}

TEST(ProcessorLifecycle, LatencyIsTheDryDelayAtEveryPrepare)
{
    const auto owner = std::make_unique<AudioPluginAudioProcessor>();
    auto& processor = *owner;
    const std::pair<double, int> cases[] = {{44100.0, 66}, {48000.0, 72}, {96000.0, 144}, {44100.0, 66}};
    for (const auto& [rate, latency] : cases)
    {
        processor.setRateAndBufferSizeDetails(rate, 512);
        processor.prepareToPlay(rate, 512);
        EXPECT_EQ(processor.getLatencySamples(), latency) << rate;
        processor.releaseResources();
    }
}

TEST(ProcessorLifecycle, FirstBlockFadesInFromTheDryPath)
{
    auto processor = preparedProcessor(48000.0);
    const std::vector<std::vector<float>> input(2, std::vector<float>(2048, 0.5f));
    const auto output = ProcessorHarness::run(*processor, input, {512});

    // The fade starts from the dry path, which is silent for the latency's 72 samples, as is the
    // lagging reverb.
    EXPECT_NEAR(output[0][0], 0.0f, 1e-6f);
    EXPECT_NEAR(output[1][0], 0.0f, 1e-6f);
    // After the fade the dry path (delayed, mixed at 0.3) carries the signal, not the raw input.
    EXPECT_LT(output[0][1500], 0.5f);
    EXPECT_GT(output[0][1500], 0.3f);
}

TEST(ProcessorLifecycle, EmptyBlockPublishesSilenceOnAllFourLevels)
{
    auto processor = preparedProcessor(48000.0);
    for (auto* level : {&processor->inputLevelLeft, &processor->inputLevelRight, &processor->outputLevelLeft,
                        &processor->outputLevelRight})
    {
        EXPECT_EQ(level->load(), -100.0f) << "levels read the floor before the first block";
        level->store(0.0f); // so that the empty block has to publish the floor itself
    }

    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    processor->processBlock(empty, midi);
    for (auto* level : {&processor->inputLevelLeft, &processor->inputLevelRight, &processor->outputLevelLeft,
                        &processor->outputLevelRight})
        EXPECT_EQ(level->load(), -100.0f);
}

TEST(ProcessorLifecycle, InputLevelsArePeaksInDecibelsWithAFloor)
{
    struct Case
    {
        float peak;
        float decibels;
    };
    const Case cases[] = {{1.0f, 0.0f}, {2.0f, 6.0206f}, {1e-6f, -100.0f}, {0.0f, -100.0f}, {0.5f, -6.0206f}};
    auto processor = preparedProcessor(48000.0);
    juce::MidiBuffer midi;
    for (const auto& c : cases)
    {
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        buffer.setSample(0, 10, -c.peak);
        buffer.setSample(1, 20, c.peak * 0.5f);
        processor->processBlock(buffer, midi);
        EXPECT_NEAR(processor->inputLevelLeft.load(), c.decibels, 1e-4f) << c.peak;
        const float right =
            c.peak * 0.5f > 0.0f ? std::max(20.0f * std::log10(c.peak * 0.5f), -100.0f) : -100.0f;
        EXPECT_NEAR(processor->inputLevelRight.load(), right, 1e-4f) << c.peak;
    }
}

TEST(ProcessorLifecycle, ClearedBufferMeasuresAsSilenceAndMonoReportsChannelZeroTwice)
{
    auto processor = preparedProcessor(48000.0);
    juce::MidiBuffer midi;

    juce::AudioBuffer<float> cleared(2, 64);
    float* memory = cleared.getWritePointer(0);
    cleared.clear();
    memory[3] = 0.9f; // the memory holds a sample, but the buffer is flagged as cleared
    ASSERT_TRUE(cleared.hasBeenCleared());
    processor->processBlock(cleared, midi);
    EXPECT_EQ(processor->inputLevelLeft.load(), -100.0f);
    EXPECT_EQ(processor->inputLevelRight.load(), -100.0f);

    auto mono = preparedProcessor(48000.0, 1);
    juce::AudioBuffer<float> buffer(1, 64);
    buffer.clear();
    buffer.setSample(0, 5, 0.25f);
    mono->processBlock(buffer, midi);
    EXPECT_EQ(mono->inputLevelLeft.load(), mono->inputLevelRight.load());
    EXPECT_EQ(mono->outputLevelLeft.load(), mono->outputLevelRight.load());
}

TEST(ProcessorLifecycle, AudioCallbackNeitherAllocatesNorLocks)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation hooks are off under sanitizers";

    for (const int channels : {2, 1})
    {
        auto processor = preparedProcessor(48000.0, channels);
        juce::AudioBuffer<float> buffer(channels, 4096);
        juce::MidiBuffer midi;
        juce::Random random(42);

        for (const int blockSize : {1, 7, 64, 441, 512, 1024, 4096, 0})
        {
            buffer.setSize(channels, blockSize, false, false, true);
            for (int c = 0; c < channels; ++c)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample(c, n, random.nextFloat() * 2.0f - 1.0f);

            RealtimeGuard guard;
            for (int repeat = 0; repeat < 4; ++repeat)
                processor->processBlock(buffer, midi);
            const auto counts = guard.counts();
            EXPECT_TRUE(counts.none())
                << channels << " channels, block " << blockSize << ": " << counts.allocations
                << " allocations, " << counts.deallocations << " frees, " << counts.locks << " locks";
        }
    }
}
