#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "support/ReverbMeasures.h"

// What a session does to the plug-in that must sound the same whatever the host does around it:
// render at any rate, in any block sizes, with parameter changes at given samples. Written against
// juce::AudioProcessor only, so the same checks run on the processor built into the unit tests and
// on the modules loaded through the framework's hosting.
namespace SessionDrive
{
using Channels = std::vector<std::vector<float>>;

// Parameters by their host-visible name (the IDs), as hosts list them.
inline juce::AudioProcessorParameter* parameter(juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* p : processor.getParameters())
        if (p->getName(64) == name)
            return p;
    return nullptr;
}

inline void setNormalised(juce::AudioProcessor& processor, const juce::String& name, float value)
{
    if (auto* p = parameter(processor, name))
        p->setValueNotifyingHost(value);
}

// The plate and time indices in the hosts' normalised form (5 plates, 7 times).
inline float plateValue(int plate)
{
    return (float)plate / 4.0f;
}
inline float timeValue(int time)
{
    return (float)time / 6.0f;
}

// A parameter change applied before the block that starts at `atSample`.
struct Change
{
    int atSample;
    std::function<void(juce::AudioProcessor&)> apply;
};

// Runs the input through in blocks taken in turn from `blockSizes`, with one buffer allocated
// before the first block. Before each block, `beforeBlock(blockIndex, position, size)` may act on
// the processor and cut the block shorter.
template <typename BeforeBlock>
Channels runInBlocks(juce::AudioProcessor& processor, const Channels& input,
                     const std::vector<int>& blockSizes, BeforeBlock&& beforeBlock)
{
    const int channels = (int)input.size();
    const int length = channels > 0 ? (int)input[0].size() : 0;
    int largest = 1;
    for (const int b : blockSizes)
        largest = std::max(largest, b);
    juce::AudioBuffer<float> buffer(channels, largest);
    juce::MidiBuffer midi;
    Channels output((size_t)channels, std::vector<float>((size_t)length));
    int position = 0;
    for (int blockIndex = 0; position < length; ++blockIndex)
    {
        int size = std::min(blockSizes[(size_t)blockIndex % blockSizes.size()], length - position);
        beforeBlock(blockIndex, position, size);
        buffer.setSize(channels, size, false, false, true);
        for (int c = 0; c < channels; ++c)
            buffer.copyFrom(c, 0, input[(size_t)c].data() + position, size);
        processor.processBlock(buffer, midi);
        for (int c = 0; c < channels; ++c)
            std::copy(buffer.getReadPointer(c), buffer.getReadPointer(c) + size,
                      output[(size_t)c].begin() + position);
        position += size;
    }
    return output;
}

// Runs the input through in blocks taken in turn from `blockSizes`, cut so that a block starts at
// every change's sample.
inline Channels run(juce::AudioProcessor& processor, const Channels& input,
                    const std::vector<int>& blockSizes, const std::vector<Change>& changes = {})
{
    size_t nextChange = 0;
    return runInBlocks(processor, input, blockSizes,
                       [&](int, int position, int& size)
                       {
                           while (nextChange < changes.size() && changes[nextChange].atSample <= position)
                               changes[nextChange++].apply(processor);
                           if (nextChange < changes.size())
                               size = std::min(size, changes[nextChange].atSample - position);
                       });
}

// Host block patterns a session may use: fixed sizes from 1 to 4096 and a mixed sequence.
inline const std::vector<std::vector<int>> hostBlockPatterns{
    {64}, {1}, {441}, {4096}, {7, 300, 1, 4096, 64, 513}};

// A plate switch 1.25 s in, during the load after preparing, and a time switch 2.5 s in, off any
// block boundary the patterns above share.
inline std::vector<Change> plateThenTimeSwitches(double rate, int plate, int time)
{
    return {{(int)(rate * 1.25),
             [plate](juce::AudioProcessor& p) { setNormalised(p, "Plate", (float)plate / 4.0f); }},
            {(int)(rate * 2.5) + 3,
             [time](juce::AudioProcessor& p) { setNormalised(p, "Time", (float)time / 6.0f); }}};
}

// The channels without their first `samples` samples.
inline Channels from(Channels x, int samples)
{
    for (auto& channel : x)
        channel.erase(channel.begin(), channel.begin() + samples);
    return x;
}

inline Channels silence(int length)
{
    return Channels(2, std::vector<float>((size_t)length, 0.0f));
}

inline Channels noise(int length, int seed, float level = 0.5f)
{
    juce::Random random(seed);
    Channels x(2, std::vector<float>((size_t)length));
    for (auto& channel : x)
        for (auto& v : channel)
            v = level * (random.nextFloat() * 2.0f - 1.0f);
    return x;
}

inline double relativeRmsDifference(const Channels& a, const Channels& b)
{
    double difference = 0.0, reference = 0.0;
    for (size_t c = 0; c < a.size(); ++c)
        for (size_t n = 0; n < a[c].size(); ++n)
        {
            const double d = (double)a[c][n] - (double)b[c][n];
            difference += d * d;
            reference += (double)b[c][n] * (double)b[c][n];
        }
    return reference > 0.0 ? std::sqrt(difference / reference) : std::sqrt(difference);
}

inline int countNonFiniteOrSubnormal(const Channels& x)
{
    int bad = 0;
    for (const auto& channel : x)
        for (const float v : channel)
            if (!std::isfinite(v) || std::fpclassify(v) == FP_SUBNORMAL)
                ++bad;
    return bad;
}

// The relative difference of each host block pattern's output from the first pattern's, each run
// on an instance of its own from `prepared` (null ones are passed over).
inline std::vector<double>
differencesAcrossBlockPatterns(const std::function<std::unique_ptr<juce::AudioProcessor>()>& prepared,
                               const Channels& input, const std::vector<Change>& changes)
{
    Channels reference;
    std::vector<double> differences;
    for (const auto& pattern : hostBlockPatterns)
    {
        auto processor = prepared();
        if (processor == nullptr)
            continue;
        const auto output = run(*processor, input, pattern, changes);
        if (reference.empty())
            reference = output;
        else
            differences.push_back(relativeRmsDifference(output, reference));
    }
    return differences;
}

// The wet response of a plate and time to a small impulse, once the IR has loaded: 100 % wet,
// no modulation and no pre-delay, so that only the plate is measured. The processor must have
// been prepared at `rate` just before.
inline Channels wetImpulseResponse(juce::AudioProcessor& processor, double rate, int plate, int time,
                                   double seconds, float amplitude)
{
    setNormalised(processor, "Plate", plateValue(plate));
    setNormalised(processor, "Time", timeValue(time));
    setNormalised(processor, "Mix", 1.0f);
    setNormalised(processor, "Modulate", 0.0f);
    setNormalised(processor, "Pre Delay", 0.0f);
    // The IR loads over 106,382 samples of the rate the engine runs at: the host's below 80 kHz,
    // a half or a quarter of it above.
    const double factor = std::max(1.0, std::pow(2.0, std::floor(std::log2(rate / 40000.0))));
    const int load = (int)(106400.0 * factor) + 512;
    const int length = load + (int)(seconds * rate);
    Channels input = silence(length);
    input[0][(size_t)load] = input[1][(size_t)load] = amplitude;
    const auto output = run(processor, input, {512});
    Channels response(2);
    for (size_t c = 0; c < 2; ++c)
        response[c].assign(output[c].begin() + load, output[c].end());
    return response;
}

// The impulse grows with the rate so that it carries the same energy per hertz at every rate: the
// plate's saturation stage then sees the same level in every session.
inline std::array<ReverbMeasures::Band, ReverbMeasures::octaveCentres.size()>
measurePlate(juce::AudioProcessor& processor, double rate, int plate, int time, double seconds)
{
    const float amplitude = (float)(0.05 * rate / 48000.0);
    const auto response = wetImpulseResponse(processor, rate, plate, time, seconds, amplitude);
    auto bands = ReverbMeasures::measure(response[0], response[1], rate);
    for (auto& band : bands)
        band.energyDb -= 20.0 * std::log10(amplitude);
    return bands;
}
} // namespace SessionDrive
