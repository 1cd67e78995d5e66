// The cost of preparing: prepareToPlay at 48 kHz the first time, again at the same rate and back
// from 44.1 kHz, against the floor of decoding and resampling the files once (warm and in a fresh
// process); with --construct, the construction of engines, switchers and processors one after
// another. Prints figures and ratios; asserts nothing. Timed by this program's own wall clock: a
// first prepare happens once per process, which a benchmark library's repetitions cannot time.

#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

using namespace BenchSupport;

namespace
{
// Writing every sample of the bank once.
double bankCopySeconds(const ImpulseResponseBank& bank)
{
    const size_t slots = (size_t)ImpulseResponseBank::numPlates * ImpulseResponseBank::numTimes;
    std::vector<IrSlot> copy(2 * slots);
    double best = 1e9;
    for (int repeat = 0; repeat < 5; ++repeat)
    {
        const double start = wallSeconds();
        size_t i = 0;
        for (const auto* table : {&bank.irBankLeft, &bank.irBankRight})
            for (size_t plate = 0; plate < ImpulseResponseBank::numPlates; ++plate)
                for (size_t time = 0; time < ImpulseResponseBank::numTimes; ++time)
                    std::memcpy(copy[i++].data(), (*table)[plate][time].data(), sizeof(IrSlot));
        best = std::min(best, wallSeconds() - start);
    }
    return best;
}
// The floor of a first prepareToPlay: decoding and resampling the 35 files once each, with the
// bank's own decoder, into two buffers of this function's own that are already allocated and
// touched, without writing the bank.
double decodeAndResampleSeconds(double rate)
{
    const auto& table = AudioPluginAudioProcessor::embeddedImpulseResponses();
    auto decoder = std::make_unique<ImpulseResponseBank>();
    std::vector<float> left((size_t)irSlotLength, 1.0f), right((size_t)irSlotLength, 1.0f);
    double best = 1e9;
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        const double start = wallSeconds();
        for (const auto& row : table)
            for (const auto& resource : row)
                decoder->decodeAndResample(resource.data, (size_t)resource.size, rate, left.data(),
                                           right.data(), irSlotLength, 0);
        best = std::min(best, wallSeconds() - start);
    }
    return best;
}

// The same floor as a first prepareToPlay meets it: one pass in a fresh process that has not yet
// read the embedded files, so the first reads of the catalogue count on both sides of the ratio.
// (A child forked after this process read them inherits the pages: then both sides are warm.)
// Returns a negative value if it cannot fork.
double coldDecodeAndResampleSeconds(double rate)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1.0;
    const pid_t child = fork();
    if (child == 0)
    {
        close(channel[0]);
        const auto& table = AudioPluginAudioProcessor::embeddedImpulseResponses();
        auto decoder = std::make_unique<ImpulseResponseBank>();
        std::vector<float> left((size_t)irSlotLength, 1.0f), right((size_t)irSlotLength, 1.0f);
        const double start = wallSeconds();
        for (const auto& row : table)
            for (const auto& resource : row)
                decoder->decodeAndResample(resource.data, (size_t)resource.size, rate, left.data(),
                                           right.data(), irSlotLength, 0);
        const double seconds = wallSeconds() - start;
        [[maybe_unused]] const auto written = write(channel[1], &seconds, sizeof(seconds));
        _exit(0);
    }
    close(channel[1]);
    double seconds = -1.0;
    if (child < 0 || read(channel[0], &seconds, sizeof(seconds)) != (ssize_t)sizeof(seconds))
        seconds = -1.0;
    close(channel[0]);
    if (child > 0)
        waitpid(child, nullptr, 0);
    return seconds;
}

double timedPrepare(AudioPluginAudioProcessor& processor, double rate)
{
    const double start = wallSeconds();
    processor.setRateAndBufferSizeDetails(rate, 512);
    processor.prepareToPlay(rate, 512);
    return wallSeconds() - start;
}

void printPrepareFigures()
{
    const double coldFloor = coldDecodeAndResampleSeconds(sampleRate);
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    const double first = timedPrepare(*processor, sampleRate);
    const double again = timedPrepare(*processor, sampleRate);
    const double at44 = timedPrepare(*processor, 44100.0);
    const double rateChange = timedPrepare(*processor, sampleRate);
    const double floor = decodeAndResampleSeconds(sampleRate);
    const double copySeconds = bankCopySeconds(processor->getImpulseResponseBank());
    std::printf(
        "\nprepareToPlay at 48 kHz: first %.1f ms (target <= 100), again at the same rate %.3f ms, back from "
        "44.1 kHz %.1f ms\n",
        first * 1e3, again * 1e3, rateChange * 1e3);
    std::printf(
        "  floor (decode + resample the 35 files, best of 3): %.1f ms; first / floor %.2f, back from 44.1 / "
        "floor %.2f (target <= 2), again / floor %.4f\n",
        floor * 1e3, first / floor, rateChange / floor, again / floor);
    std::printf("  cold floor (the same pass in a fresh process, first reads of the embedded files "
                "included): %.1f ms; "
                "first / cold floor %.2f (target <= 2)\n",
                coldFloor * 1e3, first / coldFloor);
    std::printf(
        "  copying the 94 MiB bank once: %.1f ms; the first prepare at 44.1 kHz (band-limited resampling of "
        "every file) %.1f ms\n",
        copySeconds * 1e3, at44 * 1e3);
}

void printConstructionFigures()
{
    std::vector<std::unique_ptr<ConvolutionEngine>> engines;
    std::vector<std::unique_ptr<PlateSwitcher>> switchers;
    for (int i = 0; i < 4; ++i)
    {
        const double start = wallSeconds();
        engines.push_back(std::make_unique<ConvolutionEngine>());
        const double built = wallSeconds();
        switchers.push_back(std::make_unique<PlateSwitcher>());
        std::printf("engine %.1f ms, switcher %.1f ms\n", (built - start) * 1e3,
                    (wallSeconds() - built) * 1e3);
    }
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> kept;
    for (int i = 0; i < 8; ++i)
    {
        const double start = wallSeconds();
        kept.push_back(std::make_unique<AudioPluginAudioProcessor>());
        const double built = wallSeconds();
        kept.back()->prepareToPlay(48000.0, 512);
        std::printf("processor %d: construction %.1f ms, prepare %.1f ms\n", i + 1, (built - start) * 1e3,
                    (wallSeconds() - built) * 1e3);
    }
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 1 && std::strcmp(argv[1], "--construct") == 0)
        printConstructionFigures();
    else
        printPrepareFigures();
    return 0;
}
