#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "Parameters.h"
#include "PluginProcessor.h"
#include "support/ProcessorHarness.h"
#include "support/RealtimeGuard.h"

#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>

#if defined(__linux__)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace
{
using Set = juce::AudioChannelSet;

std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor(double sampleRate, int channels = 2)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    juce::AudioProcessor::BusesLayout layout;
    const auto set = channels == 1 ? Set::mono() : Set::stereo();
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    EXPECT_TRUE(processor->setBusesLayout(layout));
    processor->setRateAndBufferSizeDetails(sampleRate, 4096);
    processor->prepareToPlay(sampleRate, 4096);
    return processor;
}

// The soft bypass and the mix settle at 1 - 2.98e-6, not at 1: that share of the other signal
// stays in the output, scaled by at most the +18 dB output gain.
constexpr float settledSmootherTolerance = 1e-4f;
} // namespace

// The start-up fade runs from the dry path, the input delayed by the latency: silence until the
// latency has passed (the reverb lags far longer), then the input, whatever share is processed.
TEST(ProcessorEngine, FirstBlockFadesInFromTheDryPath)
{
    auto processor = preparedProcessor(48000.0);
    const std::vector<std::vector<float>> input(2, std::vector<float>(512, 0.5f));
    const auto output = ProcessorHarness::run(*processor, input, {512});
    constexpr float silentWetTolerance = 1e-5f;
    for (int c = 0; c < 2; ++c)
    {
        for (int n = 0; n < 72; ++n)
            ASSERT_NEAR(output[(size_t)c][(size_t)n], 0.0f, silentWetTolerance)
                << "channel " << c << " sample " << n;
        // The mix is still close to dry: the processed share carries the dry path at nearly unity.
        EXPECT_NEAR(output[(size_t)c][72], 0.5f, 0.01f) << "channel " << c;
    }
}

TEST(ProcessorEngine, EmptyBlockAppliesAPlateChangeAndPublishesTheFloor)
{
    auto processor = preparedProcessor(48000.0);
    ProcessorHarness::run(*processor, {std::vector<float>(1000, 0.1f), std::vector<float>(1000, 0.1f)},
                          {256});
    EXPECT_EQ(processor->getPlateSwitcher().currentPlateIndex, 2) << "the default plate";
    EXPECT_EQ(processor->getPlateSwitcher().partitionLoadCounter, 1000);

    ProcessorHarness::setParameter(*processor, ParameterIds::plate, 4.0f);
    ProcessorHarness::setParameter(*processor, ParameterIds::time, 6.0f);
    juce::AudioBuffer<float> empty(2, 0);
    juce::MidiBuffer midi;
    processor->processBlock(empty, midi);

    const auto& switcher = processor->getPlateSwitcher();
    EXPECT_EQ(switcher.currentPlateIndex, 4);
    EXPECT_EQ(switcher.currentTimeIndex, 6);
    EXPECT_EQ(switcher.partitionLoadCounter, 0);
    for (auto* level : {&processor->inputLevelLeft, &processor->inputLevelRight, &processor->outputLevelLeft,
                        &processor->outputLevelRight})
        EXPECT_EQ(level->load(), -100.0f);

    // The load reads the selected pair straight from the shared bank.
    const auto& bank = processor->getImpulseResponseBank();
    EXPECT_EQ(switcher.currentLeft(), bank.irBankLeft[4][6].data());
    EXPECT_EQ(switcher.currentRight(), bank.irBankRight[4][6].data());
}

TEST(ProcessorEngine, APlateChangedAndBackBetweenBlocksIsNoSwitch)
{
    auto processor = preparedProcessor(48000.0);
    ProcessorHarness::run(*processor, {std::vector<float>(700, 0.0f), std::vector<float>(700, 0.0f)}, {700});
    ProcessorHarness::setParameter(*processor, ParameterIds::plate, 0.0f);
    ProcessorHarness::setParameter(*processor, ParameterIds::plate, 2.0f);
    ProcessorHarness::run(*processor, {std::vector<float>(300, 0.0f), std::vector<float>(300, 0.0f)}, {300});
    EXPECT_EQ(processor->getPlateSwitcher().partitionLoadCounter, 1000) << "the running load went on";
}

TEST(ProcessorEngine, MonoChannelCarriesTheRightHandResult)
{
    const auto signal = EngineTestSupport::noise(12000, 31, 0.5f);
    auto stereo = preparedProcessor(48000.0);
    const auto stereoOut = ProcessorHarness::run(*stereo, {signal, signal}, {512});
    stereo.reset();
    auto mono = preparedProcessor(48000.0, 1);
    const auto monoOut = ProcessorHarness::run(*mono, {signal}, {512});

    EXPECT_TRUE(monoOut[0] == stereoOut[1]);
    EXPECT_FALSE(stereoOut[0] == stereoOut[1]) << "the plate's channels differ, so the check can tell";
}

TEST(ProcessorEngine, BypassFromTheStartPassesTheInputDelayedByTheLatency)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    ProcessorHarness::setParameter(*processor, ParameterIds::bypass, 1.0f);
    processor->setRateAndBufferSizeDetails(48000.0, 4096);
    processor->prepareToPlay(48000.0, 4096);
    const auto left = EngineTestSupport::noise(6000, 32);
    const auto right = EngineTestSupport::noise(6000, 33);
    const auto output = ProcessorHarness::run(*processor, {left, right}, {441});
    const std::vector<float> silence(72, 0.0f);
    EXPECT_TRUE(std::equal(silence.begin(), silence.end(), output[0].begin()));
    EXPECT_TRUE(std::equal(left.begin(), left.end() - 72, output[0].begin() + 72));
    EXPECT_TRUE(std::equal(right.begin(), right.end() - 72, output[1].begin() + 72));
}

TEST(ProcessorEngine, AtMixZeroTheOutputIsTheDelayedInputTimesTheOutputGain)
{
    for (const auto& [decibels, factor] : {std::pair<float, float>{18.0f, 7.943282f}, {-18.0f, 0.125893f}})
    {
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        ProcessorHarness::setParameter(*processor, ParameterIds::mix, 0.0f);
        ProcessorHarness::setParameter(*processor, ParameterIds::outputGain, decibels);
        processor->setRateAndBufferSizeDetails(48000.0, 4096);
        processor->prepareToPlay(48000.0, 4096);
        const auto input = EngineTestSupport::noise(8000, 34, 0.1f);
        const auto output = ProcessorHarness::run(*processor, {input, input}, {1024});
        for (size_t n = 4000; n < input.size(); ++n)
            ASSERT_NEAR(output[0][n], input[n - 72] * factor, settledSmootherTolerance)
                << decibels << " dB, " << n;
    }
}

TEST(ProcessorEngine, AnImpulseComesBackAsAReverbTail)
{
    auto processor = preparedProcessor(48000.0);
    constexpr size_t loaded = 110000; // the load after prepareToPlay takes 106,382 samples
    std::vector<float> impulse(loaded + 48000, 0.0f);
    impulse[loaded + 100] = 1.0f;
    const auto output = ProcessorHarness::run(*processor, {impulse, impulse}, {512});
    const double early = EngineTestSupport::rms(output[0], loaded + 2000, loaded + 12000);
    const double late = EngineTestSupport::rms(output[0], loaded + 30000, loaded + 48000);
    EXPECT_GT(early, 1e-4);
    EXPECT_GT(late, 1e-7);
    EXPECT_LT(late, early) << "the tail decays";
    EXPECT_GT(EngineTestSupport::rms(output[1], loaded + 2000, loaded + 12000), 1e-4);
}

TEST(ProcessorEngine, AudioCallbackNeitherAllocatesNorLocksAcrossPlateSwitches)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation hooks are off under sanitizers";
    auto processor = preparedProcessor(48000.0);
    juce::AudioBuffer<float> buffer(2, 4096);
    juce::MidiBuffer midi;
    juce::Random random(35);
    int plate = 0;
    for (const int blockSize : {1, 7, 64, 256, 441, 512, 1024, 2048, 4096})
        for (int repeat = 0; repeat < 3; ++repeat)
        {
            buffer.setSize(2, blockSize, false, false, true);
            for (int c = 0; c < 2; ++c)
                for (int n = 0; n < blockSize; ++n)
                    buffer.setSample(c, n, random.nextFloat() * 2.0f - 1.0f);
            if (repeat == 1)
            {
                plate = (plate + 1) % 5;
                ProcessorHarness::setParameter(*processor, ParameterIds::plate, (float)plate);
                ProcessorHarness::setParameter(*processor, ParameterIds::time, (float)(plate + 1));
            }
            RealtimeGuard guard;
            processor->processBlock(buffer, midi);
            const auto counts = guard.counts();
            EXPECT_TRUE(counts.none())
                << "block " << blockSize << ": " << counts.allocations << " allocations, "
                << counts.deallocations << " frees, " << counts.locks << " locks";
            if (repeat == 1)
            {
                EXPECT_EQ(processor->getPlateSwitcher().currentPlateIndex, plate);
            }
        }
}

// The tail convolvers rebuild their long partitions in the seconds after a load ends; that work
// runs inside the callback too, so the whole load and the rebuild after it are watched.
TEST(ProcessorEngine, AudioCallbackStaysAllocationFreeThroughAWholeLoadAndTheRebuildAfterIt)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "allocation hooks are off under sanitizers";
    auto processor = preparedProcessor(48000.0);
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(37);
    const int blocks = (PlateSwitcher::lastCounterValue + 1 + 48000 * 4) / blockSize;
    RealtimeGuard::Counts total;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample(c, n, random.nextFloat() * 2.0f - 1.0f);
        RealtimeGuard guard;
        processor->processBlock(buffer, midi);
        const auto counts = guard.counts();
        total.allocations += counts.allocations;
        total.deallocations += counts.deallocations;
        total.locks += counts.locks;
    }
    EXPECT_TRUE(total.none()) << total.allocations << " allocations, " << total.deallocations << " frees, "
                              << total.locks << " locks";
    EXPECT_EQ(processor->getConvolutionEngine().tailLeft.activeProducts(),
              NonUniformConvolver<ConvolutionEngine::tailPartitions>::shortPartitions - 1)
        << "the rebuild has run to its end";
}

#if defined(__linux__)
namespace
{
long minorFaultsOfThisThread()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

double residentMebibytes()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

// Runs a whole IR load and the rebuild of the long partitions after it; the minor page faults the
// calling thread met inside the callbacks.
long pageFaultsThroughALoadAndItsRebuild(AudioPluginAudioProcessor& processor)
{
    constexpr int blockSize = 256;
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(39);
    const int blocks = (PlateSwitcher::lastCounterValue + 1 + 48000 * 4) / blockSize;
    long faults = 0;
    for (int b = 0; b < blocks; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < blockSize; ++n)
                buffer.setSample(c, n, random.nextFloat() * 2.0f - 1.0f);
        const long before = minorFaultsOfThisThread();
        processor.processBlock(buffer, midi);
        faults += minorFaultsOfThisThread() - before;
    }
    return faults;
}
} // namespace

// A page fault on the audio thread waits on the system like a lock does: prepareToPlay puts every
// buffer's pages in place, also after releaseResources has given them back.
TEST(ProcessorEngine, AudioThreadMeetsNoPageFaultAfterPrepareNorAfterARelease)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "the sanitizers map their shadow memory on first use";
    // The first run of the code maps the program's own pages and its constant tables: shared by
    // every instance, and not what this is about. A second instance brings buffers of its own.
    pageFaultsThroughALoadAndItsRebuild(*preparedProcessor(48000.0));
    auto processor = preparedProcessor(48000.0);
    EXPECT_EQ(pageFaultsThroughALoadAndItsRebuild(*processor), 0) << "after the first prepare";
    processor->releaseResources();
    processor->prepareToPlay(48000.0, 4096);
    EXPECT_EQ(pageFaultsThroughALoadAndItsRebuild(*processor), 0) << "after a release and a new prepare";
}

// A host that deactivates an instance (a track switched off, a plug-in bypassed in some hosts)
// gets the convolvers' memory back; the shared bank stays for the next prepare.
TEST(ProcessorEngine, ReleaseResourcesGivesTheConvolversMemoryBack)
{
    auto processor = preparedProcessor(48000.0);
    ProcessorHarness::run(*processor, {std::vector<float>(48000, 0.1f), std::vector<float>(48000, -0.1f)},
                          {512});
    const double running = residentMebibytes();
    processor->releaseResources();
    const double released = residentMebibytes();
    EXPECT_GT(running - released, 20.0) << running << " MiB running, " << released << " MiB released";
}
#endif
