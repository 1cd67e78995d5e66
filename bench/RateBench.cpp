// The whole processor by host rate: CPU per second of audio at 48, 96 and 192 kHz, on noise and on
// silence, against 48 kHz, and the rate converter's own share. Prints figures and ratios; asserts
// nothing. Timed by this program's own process CPU clock over long stretches, as the processor's
// first seconds at a rate include the load and rebuilds that must not be counted.

#include "BenchSupport.h"
#include "WetRateConverter.h"

using namespace BenchSupport;

// CPU per second of audio of the whole processor, settled (the IR loaded and the long partitions
// rebuilt), at 48, 96 and 192 kHz, on noise and on silence after noise: the wet chain runs at the
// rate the IRs are held at, so the higher rates should cost little more than 48 kHz, and silence
// (decaying states flushed to zero) no more than noise.
void printRateFigures()
{
    std::printf(
        "\nwhole processor by host rate, settled, 512-sample blocks, default parameters; CPU per second of "
        "audio\n%8s | %10s %10s | %12s %12s\n",
        "rate", "noise", "silence", "noise/48k", "silence/noise");
    double reference = 0.0;
    for (const double rate : {48000.0, 96000.0, 192000.0})
    {
        constexpr int blockSize = 512;
        auto processor = std::make_unique<AudioPluginAudioProcessor>();
        processor->setRateAndBufferSizeDetails(rate, blockSize);
        processor->prepareToPlay(rate, blockSize);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        NoiseSource noiseSource(7);
        auto cpuPerAudioSecond = [&](double seconds, bool noise)
        {
            const int blocks = (int)(seconds * rate) / blockSize;
            const double start = processCpuSeconds();
            for (int b = 0; b < blocks; ++b)
            {
                if (noise)
                    noiseSource.fill(buffer);
                else
                    buffer.clear();
                processor->processBlock(buffer, midi);
            }
            return (processCpuSeconds() - start) / ((double)blocks * blockSize / rate);
        };
        cpuPerAudioSecond(6.0, true); // the load and the rebuild after it
        const double noise = cpuPerAudioSecond(20.0, true);
        cpuPerAudioSecond(10.0, false); // the tail dies away
        const double silence = cpuPerAudioSecond(20.0, false);
        if (reference == 0.0)
            reference = noise;
        std::printf("%8.0f | %10.4f %10.4f | %12.2f %12.2f\n", rate, noise, silence, noise / reference,
                    silence / noise);
    }
}

// What the higher rates add, in its largest part: the wet path's rate converter alone (decimation
// and interpolation of a stereo signal, the chain between them left out), CPU per second of audio
// at each rate it runs at, the least of five runs of 20 s of noise in host chunks of 64 engine
// samples as the reverb takes them.
void printConverterFigures()
{
    std::printf("\nwet path's rate converter alone, CPU per second of audio (%% of one core)\n%8s | %10s\n",
                "rate", "converter");
    for (const int factor : {2, 4})
    {
        const double rate = 48000.0 * factor;
        WetRateConverter converter;
        converter.prepare(factor);
        const int hostChunk = 64 * factor;
        juce::AudioBuffer<float> input(2, hostChunk), output(2, hostChunk);
        juce::Random random(3);
        fillNoise(input, random);
        float engineLeft[64], engineRight[64];
        const int chunks = (int)(20.0 * rate) / hostChunk;
        double least = 1e9;
        for (int run = 0; run < 5; ++run)
        {
            const double start = processCpuSeconds();
            for (int c = 0; c < chunks; ++c)
            {
                const int completed = converter.decimate(input.getReadPointer(0), input.getReadPointer(1),
                                                         hostChunk, engineLeft, engineRight);
                juce::ignoreUnused(completed);
                converter.interpolate(engineLeft, engineRight, output.getWritePointer(0),
                                      output.getWritePointer(1), hostChunk);
            }
            least = std::min(least, processCpuSeconds() - start);
        }
        std::printf("%8.0f | %10.4f\n", rate, least / ((double)chunks * hostChunk / rate) * 100.0);
    }
}

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    printRateFigures();
    printConverterFigures();
    return 0;
}
