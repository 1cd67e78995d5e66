#pragma once

// What the benchmark programs share: the IR pair and rate they compare at, CPU clocks, noise, a
// prepared processor, the processor's callbacks timed one by one, and a settled convolution
// engine. The peer, zita-convolver, is in ZitaPeer.h.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "Parameters.h"
#include "PlateSwitcher.h"
#include "PluginProcessor.h"

namespace BenchSupport
{
constexpr double sampleRate = 48000.0;
// Each measured run covers whole IR loads: the load lasts 106,382 samples after a switch.
constexpr int samplesPerLoad = 106382;
constexpr int loadsPerRun = 4;
constexpr int plateForComparison = 2; // EMT
constexpr int timeForComparison = 2;  // 2.5 s, the default
// After a load the long partitions of the tail are rebuilt from the new IR over a few seconds,
// while 512-tap corrections stand in for them; "idle" starts when that is done.
constexpr int settleSamples = 48000 * 6;

inline double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The calling thread's own CPU time: a block's work without the time other programs on a shared
// machine took the core away.
inline double threadCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

inline double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct BlockFigures
{
    double cpuPerAudioSecond = 0.0; // CPU seconds of the whole process per second of audio
    double worstOverMean = 0.0;     // worst wall time of one block over the mean
    double p999OverMedian = 0.0;    // 99.9th-percentile wall time of one block over the median
    double p999OverMedianCpu = 0.0; // the same of the block's thread CPU time
    std::vector<double> cpuTimes;   // each block's thread CPU time
};

inline double p999OverMedian(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    return times[std::min(times.size() - 1, times.size() * 999 / 1000)] / median;
}

// Runs `processOneBlock` over `blocks` blocks, timing each; the CPU clock counts every thread of
// the process, so a convolver's worker threads are charged too.
inline BlockFigures measureBlocks(int blocks, int blockSize, const std::function<void(int)>& processOneBlock,
                                  double rate = sampleRate)
{
    std::vector<double> times((size_t)blocks), cpuTimes((size_t)blocks);
    const double cpuStart = processCpuSeconds();
    for (int b = 0; b < blocks; ++b)
    {
        const double start = wallSeconds();
        const double cpuBlockStart = threadCpuSeconds();
        processOneBlock(b);
        cpuTimes[(size_t)b] = threadCpuSeconds() - cpuBlockStart;
        times[(size_t)b] = wallSeconds() - start;
    }
    const double cpu = processCpuSeconds() - cpuStart;
    double total = 0.0, worst = 0.0;
    for (const double t : times)
    {
        total += t;
        worst = std::max(worst, t);
    }
    const double audioSeconds = (double)blocks * blockSize / rate;
    return {cpu / audioSeconds, worst / (total / blocks), p999OverMedian(times), p999OverMedian(cpuTimes),
            cpuTimes};
}

inline void fillNoise(juce::AudioBuffer<float>& buffer, juce::Random& random)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(c, n, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
}

// Stereo noise made before anything is timed and handed out block by block as copies, as a host
// hands over its buffers: the figures then hold the plug-in's work and a copy, not the making of
// the noise (a random number per sample, which grows with the rate and flattened the spread).
// It repeats after 2^17 frames, which changes nothing the CPU figures depend on.
class NoiseSource
{
  public:
    explicit NoiseSource(int seed) : noise(2, frames)
    {
        juce::Random random(seed);
        fillNoise(noise, random);
    }

    void fill(juce::AudioBuffer<float>& buffer) noexcept
    {
        fill(buffer.getWritePointer(0), buffer.getWritePointer(buffer.getNumChannels() > 1 ? 1 : 0),
             buffer.getNumSamples());
    }

    void fill(float* left, float* right, int n) noexcept
    {
        for (int done = 0; done < n;)
        {
            const int run = std::min(n - done, frames - position);
            std::memcpy(left + done, noise.getReadPointer(0, position), sizeof(float) * (size_t)run);
            std::memcpy(right + done, noise.getReadPointer(1, position), sizeof(float) * (size_t)run);
            done += run;
            position = (position + run) % frames;
        }
    }

  private:
    static constexpr int frames = 1 << 17;
    juce::AudioBuffer<float> noise;
    int position = 0;
};

inline void setParameter(juce::AudioProcessor& processor, const juce::String& id, float value)
{
    for (auto* parameter : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
            if (ranged->getParameterID() == id)
                ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
}

inline std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor(int blockSize, double rate = sampleRate)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    return processor;
}

// Host samples per IR sample: from 80 kHz up the IRs are held, and loaded, at a half or a quarter
// of the host's rate, so a load lasts that many times as many host samples.
inline int hostSamplesPerEngineSample(double rate)
{
    return rate > 160000.0 ? 4 : (rate > 80000.0 ? 2 : 1);
}

// The whole processor, default parameters; "Time" toggles between 2.5 and 3 s at every load's
// start, so a partition load runs during every measured block, unless `switching` is off, when
// the IR stays as the warm-up loaded it.
inline BlockFigures measureProcessor(AudioPluginAudioProcessor& processor, int blockSize,
                                     bool switching = true, int loads = loadsPerRun, double rate = sampleRate)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    NoiseSource noise(1);
    const int blocksPerLoad = samplesPerLoad * hostSamplesPerEngineSample(rate) / blockSize + 1;
    // Warm-up: the first load after prepareToPlay; when settled, also the rebuild after it.
    const int warmUpBlocks =
        blocksPerLoad + (switching ? 0 : settleSamples * hostSamplesPerEngineSample(rate) / blockSize);
    for (int b = 0; b < warmUpBlocks; ++b)
    {
        noise.fill(buffer);
        processor.processBlock(buffer, midi);
    }
    return measureBlocks(
        blocksPerLoad * loads, blockSize,
        [&](int b)
        {
            if (switching && b % blocksPerLoad == 0)
                setParameter(processor, ParameterIds::time, (b / blocksPerLoad) % 2 == 0 ? 3.0f : 2.0f);
            noise.fill(buffer);
            processor.processBlock(buffer, midi);
        },
        rate);
}

// Runs `samples` samples of noise through an engine; returns the process CPU seconds per second
// of audio.
template <typename Engine> double runEngine(Engine& engine, int samples, int seed)
{
    juce::Random random(seed);
    volatile float sink = 0.0f;
    const double cpuStart = processCpuSeconds();
    for (int n = 0; n < samples; ++n)
    {
        const float x = random.nextFloat() - 0.5f;
        float left = x, right = -x, headLeft, headRight;
        engine.convolve(&left, &right, 1, &headLeft, &headRight, &left, &right);
        engine.alignTail(&left, &right, 1);
        sink = sink + headLeft + right;
    }
    return (processCpuSeconds() - cpuStart) / (samples / sampleRate);
}

// An engine with the comparison IR pair loaded whole and settled.
template <typename Engine> std::unique_ptr<Engine> settledEngine(const ImpulseResponseBank& bank)
{
    auto engine = std::make_unique<Engine>();
    auto switcher = std::make_unique<PlateSwitcher>();
    engine->prepare({sampleRate, StereoDelayLine::maximumBlock});
    switcher->switchTo(plateForComparison, timeForComparison,
                       bank.irBankLeft[plateForComparison][timeForComparison],
                       bank.irBankRight[plateForComparison][timeForComparison]);
    switcher->runLoadPass(samplesPerLoad, *engine);
    runEngine(*engine, settleSamples, 3);
    return engine;
}

// The flatness of the callback: the 99.9th-percentile block time over the median, with the IR
// settled or while a switch's load runs.
// The machine is shared: other programs' cache traffic and the host's preemptions land in single
// callbacks. Each measurement is therefore made three times from a fresh processor with the same
// input; the work is deterministic, so per callback the least of the three times is the code's own
// cost, and its p99.9 / median is the figure the targets refer to. The last processor is kept.
inline double leastOfThreeSpread(int blockSize, bool switching,
                                 std::unique_ptr<AudioPluginAudioProcessor>& processor, bool printEachRun,
                                 double rate = sampleRate)
{
    constexpr int repeats = 3;
    // At least 5000 callbacks each, so that the 99.9th percentile is not simply the slowest.
    const int loads = std::max(loadsPerRun, 5000 * blockSize / samplesPerLoad + 1);
    std::vector<double> leastCpu;
    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        processor = preparedProcessor(blockSize, rate);
        const auto figures = measureProcessor(*processor, blockSize, switching, loads, rate);
        if (printEachRun)
            std::printf(" %6.2f wall %5.2f CPU |", figures.p999OverMedian, figures.p999OverMedianCpu);
        if (leastCpu.empty())
            leastCpu = figures.cpuTimes;
        for (size_t b = 0; b < leastCpu.size(); ++b)
            leastCpu[b] = std::min(leastCpu[b], figures.cpuTimes[b]);
    }
    return p999OverMedian(leastCpu);
}
} // namespace BenchSupport
