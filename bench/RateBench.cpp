// The whole processor by host rate: CPU per second of audio at 48, 96 and 192 kHz, on noise and on
// silence, against 48 kHz. Prints figures and ratios; asserts nothing. Timed by this program's own
// process CPU clock over long stretches, as the processor's first seconds at a rate include the
// load and rebuilds that must not be counted.

#include "BenchSupport.h"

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
        juce::Random random(7);
        auto cpuPerAudioSecond = [&](double seconds, bool noise)
        {
            const int blocks = (int)(seconds * rate) / blockSize;
            const double start = processCpuSeconds();
            for (int b = 0; b < blocks; ++b)
            {
                if (noise)
                    fillNoise(buffer, random);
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

// The octave-band T30 and energy of one plate and time at every rate hosts run at, against 48 kHz:

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    printRateFigures();
    return 0;
}
