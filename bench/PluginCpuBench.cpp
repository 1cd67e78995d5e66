// What the whole plug-in costs, against zita-convolver on the same IR pair: the processor's CPU per
// second of audio at several block sizes while an IR load runs, the table of the processor, the VST3
// module, the engine, the per-sample chain and the convolvers at default and busy settings, and the
// callback's spread. Prints figures and ratios; asserts nothing. The timing is this program's own:
// every figure counts the CPU of all the process's threads (zita-convolver's workers), or of a child
// process (the module), and keeps the least of several passes per cell.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <type_traits>

#include "BenchSupport.h"
#include "ZitaPeer.h"
#include "support/PerSampleReverb.h"

using namespace BenchSupport;

namespace
{
void printSpreadFigures(double rate)
{
    std::printf(
        "\nflat load at %.0f Hz: p99.9 / median of one callback's time, wall clock and the thread's own "
        "CPU, three runs\n",
        rate);
    std::unique_ptr<AudioPluginAudioProcessor> processor;
    for (const int blockSize : {64, 512})
        for (const bool switching : {false, true})
        {
            std::printf("%6d %-9s |", blockSize, switching ? "switching" : "settled");
            const double spread = leastOfThreeSpread(blockSize, switching, processor, true, rate);
            const double target = switching ? (blockSize == 64 ? 3.0 : 2.0) : (blockSize == 64 ? 2.0 : 1.3);
            std::printf(" least of 3 per callback: %.2f (target <= %.1f)\n", spread, target);
        }
}

void printLoadingTable()
{
    std::printf(
        "Corvane whole plug-in: 48 kHz stereo, default parameters; first table: an IR load running in "
        "every block\n");
    std::printf(
        "CPU = process CPU seconds per second of audio (all threads); worst/mean = wall time of the\n");
    std::printf(
        "slowest block over the mean block. zita-convolver: convolution only, IR loaded before the run,\n");
    std::printf("%s (smallest partition the block size)\n\n", ZitaPeer::description);
    std::printf("%6s | %10s %10s | %10s %10s | %12s %12s\n", "block", "CPU", "worst/mean", "zita CPU",
                "worst/mean", "CPU ratio", "worst ratio");

    for (const int blockSize : {64, 256, 1024})
    {
        auto processor = preparedProcessor(blockSize);
        const auto ours = measureProcessor(*processor, blockSize);
        const auto& bank = processor->getImpulseResponseBank();
        const auto zita = ZitaPeer::measureAtItsBest(bank, blockSize).figures;
        std::printf("%6d | %10.4f %10.1f | %10.4f %10.1f | %12.2f %12.2f\n", blockSize,
                    ours.cpuPerAudioSecond, ours.worstOverMean, zita.cpuPerAudioSecond, zita.worstOverMean,
                    ours.cpuPerAudioSecond / zita.cpuPerAudioSecond, ours.worstOverMean / zita.worstOverMean);
    }
}
} // namespace

// What the whole plug-in costs, as users meet it, against its parts and a peer: CPU per second
// of stereo audio in blocks of 512, as a percentage of one core, for the processor called directly,
// the built VST3 module loaded through the framework's hosting (a child process of corvane_instance_bench),
// corvane-render on noise files (settled only), the engine's front object alone, the per-sample chain the
// block-wise one replaced (the tests' reference), the four convolvers alone and zita-convolver on the same IR
// pair. At default and busy settings, settled and while an IR loads, at 48 and 96 kHz; then the callback's
// spread.
namespace CpuFigures
{
struct Setting
{
    const char* name;
    std::vector<std::pair<juce::String, float>> plain; // parameter ID and plain value
    const char* renderOptions;                         // the same for corvane-render
};

const Setting settings[] = {
    {"default", {}, ""},
    {"busy",
     {{ParameterIds::drive, 50.0f},
      {ParameterIds::modulate, 1.0f},
      {ParameterIds::lowpass, 6000.0f},
      {ParameterIds::highpass, 150.0f},
      {ParameterIds::width, 1.5f},
      {ParameterIds::preDelay, 100.0f}},
     "--drive 50 --modulate on --lowpass 6000 --highpass 150 --width 1.5 --pre-delay 100"},
};

// Runs blocks of noise through `process`; `switchTime` is called at the start of every load's blocks. Warm-up
// as in the module's measurement: the first load, then for "settled" also the rebuild behind it. The figure
// is the least of five runs of two loads' length each: what the code costs, without what other work on the
// machine took from it.
constexpr int cpuRuns = 5;

double cpuPercent(double rate, bool loading, int blockSize,
                  const std::function<void(float*, float*, int)>& process,
                  const std::function<void(bool)>& switchTime)
{
    juce::AudioBuffer<float> buffer(2, blockSize);
    NoiseSource noise(1);
    const int blocksPerLoad = samplesPerLoad * hostSamplesPerEngineSample(rate) / blockSize + 1;
    int loadsStarted = 0;
    auto runBlocks = [&](int blocks, bool switching)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (switching && b % blocksPerLoad == 0)
                switchTime(loadsStarted++ % 2 == 0);
            noise.fill(buffer);
            process(buffer.getWritePointer(0), buffer.getWritePointer(1), blockSize);
        }
    };
    runBlocks(blocksPerLoad + (loading ? 0 : (int)(rate * 6) / blockSize), false);
    const int measured = blocksPerLoad * 2;
    double least = 1e9;
    for (int run = 0; run < cpuRuns; ++run)
    {
        const double start = processCpuSeconds();
        runBlocks(measured, loading);
        least = std::min(least, processCpuSeconds() - start);
    }
    return least / ((double)measured * blockSize / rate) * 100.0;
}

double processorPercent(double rate, const Setting& setting, bool loading, int blockSize = 512)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    for (const auto& [id, value] : setting.plain)
        setParameter(*processor, id, value);
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    return cpuPercent(
        rate, loading, blockSize,
        [&](float* left, float* right, int n)
        {
            buffer.copyFrom(0, 0, left, n);
            buffer.copyFrom(1, 0, right, n);
            processor->processBlock(buffer, midi);
        },
        [&](bool up) { setParameter(*processor, ParameterIds::time, up ? 3.0f : 2.0f); });
}

template <typename Reverb> double reverbPercent(double rate, const Setting& setting, bool loading)
{
    PlateReverb::Parameters parameters;
    for (const auto& [id, value] : setting.plain)
    {
        if (id == ParameterIds::drive)
            parameters.drive = value;
        else if (id == ParameterIds::modulate)
            parameters.modulate = value > 0.5f;
        else if (id == ParameterIds::lowpass)
            parameters.lowpass = value;
        else if (id == ParameterIds::highpass)
            parameters.highpass = value;
        else if (id == ParameterIds::width)
            parameters.width = value;
        else if (id == ParameterIds::preDelay)
            parameters.preDelay = value;
    }
    auto reverb = std::make_unique<Reverb>();
    if constexpr (std::is_same_v<Reverb, PlateReverb>)
        reverb->prepare({rate, 512}, AudioPluginAudioProcessor::embeddedImpulseResponses());
    else
        reverb->prepare(rate, AudioPluginAudioProcessor::embeddedImpulseResponses());
    parameters.time = 2.0f;
    return cpuPercent(
        rate, loading, 512,
        [&](float* left, float* right, int n)
        {
            reverb->setParameters(parameters);
            reverb->process(left, right, n);
        },
        [&](bool up) { parameters.time = up ? 3.0f : 2.0f; });
}

// The same through the built VST3 module, in a process of its own.
double modulePercent(double rate, const Setting& setting, bool loading)
{
    AudioPluginAudioProcessor names;
    juce::String command = juce::String(CORVANE_INSTANCE_BENCH).quoted() + " --cpu " + juce::String(rate) +
                           (loading ? " loading" : " settled");
    for (const auto& [id, value] : setting.plain)
        for (auto* parameter : names.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter))
                if (ranged->getParameterID() == id)
                    command << " " << (id + "=" + juce::String(ranged->convertTo0to1(value))).quoted();
    FILE* child = popen(command.toRawUTF8(), "r");
    if (child == nullptr)
        return 0.0;
    double cpu = 0.0;
    if (std::fscanf(child, "%lf", &cpu) != 1)
        cpu = 0.0;
    pclose(child);
    return cpu * 100.0;
}

// The same through corvane-render, as a user renders a file: the CPU of rendering 60 s of stereo
// noise less that of rendering 10 s (which takes off the start-up, the IR bank's decoding, and the
// first load), per second of the 50 s between: the settled cost, reading and writing the files
// included. A process of its own each time; 0 if the tool or the files fail. The files lie in a
// folder of the run's own.
namespace RenderCost
{
// A folder of this run's own in the temporary folder, made on first use and removed with its
// files when the program ends.
const juce::File& scratchFolder()
{
    struct Folder
    {
        juce::File file = juce::File::getSpecialLocation(juce::File::tempDirectory)
                              .getNonexistentChildFile("corvane-bench-render", "", false);
        Folder() { file.createDirectory(); }
        ~Folder() { file.deleteRecursively(); }
    };
    static const Folder folder;
    return folder.file;
}

// The noise file for a rate and length, written once per run.
juce::File noiseFile(double rate, int seconds)
{
    const auto file = scratchFolder().getChildFile("noise-" + juce::String((int)rate) + "-" +
                                                   juce::String(seconds) + ".wav");
    if (file.existsAsFile())
        return file;
    juce::AudioBuffer<float> buffer(2, (int)rate * seconds);
    juce::Random random(7);
    fillNoise(buffer, random);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(new juce::FileOutputStream(file), rate, 2, 24, {}, 0));
    if (writer == nullptr || !writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
        return {};
    return file;
}

double childCpuSeconds(const juce::String& command)
{
    rusage before{}, after{};
    getrusage(RUSAGE_CHILDREN, &before);
    if (std::system(command.toRawUTF8()) != 0)
        return -1.0;
    getrusage(RUSAGE_CHILDREN, &after);
    auto seconds = [](const timeval& t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; };
    return seconds(after.ru_utime) + seconds(after.ru_stime) - seconds(before.ru_utime) -
           seconds(before.ru_stime);
}

double renderSeconds(double rate, const Setting& setting, int seconds)
{
    const auto input = noiseFile(rate, seconds);
    const auto output = input.getSiblingFile("render-out.wav");
    output.deleteFile();
    const auto cpu = childCpuSeconds(juce::String(CORVANE_RENDER).quoted() + " --no-progress " +
                                     setting.renderOptions + " " + input.getFullPathName().quoted() + " " +
                                     output.getFullPathName().quoted() + " > /dev/null");
    output.deleteFile();
    return cpu;
}
} // namespace RenderCost

double renderPercent(double rate, const Setting& setting)
{
    const double longer = RenderCost::renderSeconds(rate, setting, 60);
    const double shorter = RenderCost::renderSeconds(rate, setting, 10);
    return longer < 0.0 || shorter < 0.0 ? 0.0 : (longer - shorter) / 50.0 * 100.0;
}

// The four convolvers alone, settled, in stretches of 64 samples as the engine runs them; the least of
// five runs, in % of one core.
double convolversPercent(const ImpulseResponseBank& bank)
{
    auto engine = settledEngine<ConvolutionEngine>(bank);
    constexpr int stretch = 64;
    alignas(32) float left[stretch], right[stretch], out[4][stretch];
    NoiseSource noise(5);
    volatile float sink = 0.0f;
    constexpr int stretches = 48000 * 4 / stretch;
    double least = 1e9;
    for (int run = 0; run < cpuRuns; ++run)
    {
        const double start = processCpuSeconds();
        for (int s = 0; s < stretches; ++s)
        {
            noise.fill(left, right, stretch);
            engine->convolve(left, right, stretch, out[0], out[1], out[2], out[3]);
            sink = sink + out[0][0] + out[3][stretch - 1];
        }
        least = std::min(least, processCpuSeconds() - start);
    }
    return least / (stretches * stretch / sampleRate) * 100.0;
}

// The table is measured in three passes and each cell keeps its least: the five runs of one cell
// follow each other within a fraction of a second, so a burst of other work on a shared machine can
// cover them all, but hardly the same cell in three passes some seconds apart.
constexpr int tablePasses = 3;

struct Cell
{
    double whole = 1e9, module = 1e9, engine = 1e9, perSample = 1e9, render = 1e9;
};
// The cells in the order they are measured and printed: by rate, setting, then settled and loading.
constexpr double tableRates[] = {48000.0, 96000.0};
constexpr size_t cellIndex(size_t rate, size_t setting, bool loading)
{
    return (rate * 2 + setting) * 2 + (loading ? 1 : 0);
}

void printTable(const std::vector<Cell>& cells, double convolvers, const ZitaPeer::Best& zita)
{
    const double peer = zita.figures.cpuPerAudioSecond * 100.0;
    std::printf("CPU per second of stereo audio, %% of one core, blocks of 512; each figure the least of %d "
                "passes\n",
                tablePasses);
    std::printf("peer: %s; cheapest of its options here: %s over %d taps, %.3f\n", ZitaPeer::description,
                zita.configuration, zita.taps, peer);
    std::printf("convolvers alone (settled, 48 kHz) %.3f\n", convolvers);
    std::printf("targets: processor and VST3 <= 0.45 x the peer at 48 kHz; loading <= 1.3 x settled; "
                "96 kHz <= 1.3 x 48 kHz\n\n");
    std::printf("%6s %-8s %-8s | %9s %9s %9s %11s %9s | %9s %9s %11s %9s %9s | %12s %9s\n", "rate", "setting",
                "phase", "processor", "VST3", "engine", "per-sample", "render", "proc/peer", "VST3/peer",
                "render/peer", "proc/conv", "VST3/proc", "load/settled", "96k/48k");
    for (size_t r = 0; r < std::size(tableRates); ++r)
        for (size_t s = 0; s < std::size(settings); ++s)
            for (const bool loading : {false, true})
            {
                const Cell& cell = cells[cellIndex(r, s, loading)];
                const double settled = cells[cellIndex(r, s, false)].whole;
                const double at48 = cells[cellIndex(0, s, loading)].whole;
                // corvane-render is measured settled only (see renderPercent).
                const auto render = loading ? juce::String("-") : juce::String(cell.render, 3);
                const auto renderRatio = loading ? juce::String("-") : juce::String(cell.render / peer, 2);
                std::printf("%6.0f %-8s %-8s | %9.3f %9.3f %9.3f %11.3f %9s | %9.2f %9.2f %11s %9.2f %9.2f | "
                            "%12.2f %9.2f\n",
                            tableRates[r], settings[s].name, loading ? "loading" : "settled", cell.whole,
                            cell.module, cell.engine, cell.perSample, render.toRawUTF8(), cell.whole / peer,
                            cell.module / peer, renderRatio.toRawUTF8(), cell.whole / convolvers,
                            cell.module / cell.whole, cell.whole / settled, cell.whole / at48);
            }
}

void printSpread()
{
    std::printf(
        "\ncallback spread of the whole processor, default settings: p99.9 / median of one callback's "
        "thread CPU time, the least of three runs per callback (targets: settled <= 2 at 64, <= 1.3 "
        "at 512; loading <= 3 at 64, <= 2 at 512)\n");
    for (const double rate : tableRates)
        for (const int blockSize : {64, 512})
            for (const bool loading : {false, true})
            {
                std::unique_ptr<AudioPluginAudioProcessor> kept;
                std::printf("  %6.0f Hz, blocks of %4d, %-8s %.2f\n", rate, blockSize,
                            loading ? "loading" : "settled",
                            leastOfThreeSpread(blockSize, loading, kept, false, rate));
            }
}

void print()
{
    auto processor = preparedProcessor(512);
    const auto& bank = processor->getImpulseResponseBank();
    double convolvers = 1e9;
    ZitaPeer::Best zita;
    zita.figures.cpuPerAudioSecond = 1e9;
    std::vector<Cell> cells(8);
    for (int pass = 0; pass < tablePasses; ++pass)
    {
        convolvers = std::min(convolvers, convolversPercent(bank));
        const auto peer = ZitaPeer::measureAtItsBest(bank, 512);
        if (peer.figures.cpuPerAudioSecond < zita.figures.cpuPerAudioSecond)
            zita = peer;
        for (size_t r = 0; r < std::size(tableRates); ++r)
            for (size_t s = 0; s < std::size(settings); ++s)
                for (const bool loading : {false, true})
                {
                    const double rate = tableRates[r];
                    const auto& setting = settings[s];
                    Cell& cell = cells[cellIndex(r, s, loading)];
                    cell.whole = std::min(cell.whole, processorPercent(rate, setting, loading));
                    cell.module = std::min(cell.module, modulePercent(rate, setting, loading));
                    cell.engine = std::min(cell.engine, reverbPercent<PlateReverb>(rate, setting, loading));
                    cell.perSample =
                        std::min(cell.perSample, reverbPercent<PerSampleReverb>(rate, setting, loading));
                    if (!loading)
                        cell.render = std::min(cell.render, renderPercent(rate, setting));
                }
    }
    processor.reset();
    printTable(cells, convolvers, zita);
    printSpread();
}
} // namespace CpuFigures

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    if (argc > 1 && std::strcmp(argv[1], "--table") == 0)
    {
        CpuFigures::print();
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "--spread") == 0)
    {
        // An optional host rate after it: 48 kHz if none.
        printSpreadFigures(argc > 2 ? std::atof(argv[2]) : sampleRate);
        return 0;
    }
    printLoadingTable();
    return 0;
}
