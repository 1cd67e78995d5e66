// What one more instance of the plug-in costs a host: the built Corvane.vst3 loaded through the
// framework's VST3 hosting, instances opened one after another in one process and all kept alive,
// each created, set to stereo, prepared at 48 kHz and given one block. Prints the time and the
// resident memory each added instance takes, for 1, 2, 8 and 16 instances, against the targets.
// With --cpu it measures one instance's CPU for corvane_bench --cpu instead; with --resident it
// shows which mappings the resident memory of one more instance lands in.
// A benchmark: run it by hand on a quiet machine; it is never a test.
#include <juce_audio_processors/juce_audio_processors.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace
{
double wallSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double residentMiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return (double)resident * (double)sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

struct Opened
{
    std::unique_ptr<juce::AudioPluginInstance> instance;
    double createSeconds = 0, prepareSeconds = 0, totalSeconds = 0, residentAfter = 0;
};

Opened openOne(juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    Opened opened;
    const double start = wallSeconds();
    juce::String error;
    opened.instance = format.createInstanceFromDescription(description, rate, block, error);
    if (opened.instance == nullptr)
        return opened;
    const double created = wallSeconds();
    opened.instance->setPlayConfigDetails(2, 2, rate, block);
    opened.instance->prepareToPlay(rate, block);
    const double prepared = wallSeconds();
    juce::AudioBuffer<float> buffer(2, block);
    buffer.clear();
    juce::MidiBuffer midi;
    opened.instance->processBlock(buffer, midi);
    opened.totalSeconds = wallSeconds() - start;
    opened.createSeconds = created - start;
    opened.prepareSeconds = prepared - created;
    opened.residentAfter = residentMiB();
    return opened;
}

double processCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The module's CPU per second of stereo audio, as corvane_bench --cpu asks for it: one instance at
// `rate`, parameters given as normalised values by name ("Drive=0.5"), blocks of 512 of noise;
// "loading" switches the time every 106,382 engine samples so that an IR load runs throughout,
// "settled" measures after the first load and the rebuild behind it have finished. Prints one
// number: the least of five runs.
int measureModuleCpu(juce::VST3PluginFormat& format, const juce::PluginDescription& description, int argc,
                     char** argv)
{
    const double rate = std::atof(argv[2]);
    const bool loading = std::strcmp(argv[3], "loading") == 0;
    constexpr int block = 512;
    juce::String error;
    auto instance = format.createInstanceFromDescription(description, rate, block, error);
    if (instance == nullptr)
        return 1;
    instance->setPlayConfigDetails(2, 2, rate, block);
    auto setNormalised = [&](const juce::String& name, float value)
    {
        for (auto* parameter : instance->getParameters())
            if (parameter->getName(64) == name)
                parameter->setValueNotifyingHost(value);
    };
    for (int i = 4; i < argc; ++i)
    {
        const juce::String setting(argv[i]);
        setNormalised(setting.upToFirstOccurrenceOf("=", false, false),
                      setting.fromFirstOccurrenceOf("=", false, false).getFloatValue());
    }
    instance->prepareToPlay(rate, block);

    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    // The noise is made before anything is timed and copied in block by block, as the processor's
    // own table does (corvane_bench_plugin's NoiseSource), so the figure holds the module's work.
    constexpr int noiseFrames = 1 << 17;
    juce::AudioBuffer<float> noise(2, noiseFrames);
    juce::Random random(1);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < noiseFrames; ++n)
            noise.setSample(c, n, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
    int noisePosition = 0;
    const int engineFactor = rate > 80000.0 ? (rate > 160000.0 ? 4 : 2) : 1;
    const int blocksPerLoad = 106382 * engineFactor / block + 1;
    int loadsStarted = 0;
    auto runBlocks = [&](int blocks, bool switching)
    {
        for (int b = 0; b < blocks; ++b)
        {
            if (switching && b % blocksPerLoad == 0)
                setNormalised("Time", loadsStarted++ % 2 == 0 ? 0.5f : 1.0f / 3.0f);
            for (int n = 0; n < block;)
            {
                const int run = std::min(block - n, noiseFrames - noisePosition);
                for (int c = 0; c < 2; ++c)
                    buffer.copyFrom(c, n, noise, c, noisePosition, run);
                n += run;
                noisePosition = (noisePosition + run) % noiseFrames;
            }
            instance->processBlock(buffer, midi);
        }
    };
    runBlocks(blocksPerLoad + (loading ? 0 : (int)(rate * 6) / block), false);
    // The least of five runs of two loads' length, as corvane_bench measures the processor.
    const int measured = blocksPerLoad * 2;
    double least = 1e9;
    for (int run = 0; run < 5; ++run)
    {
        const double start = processCpuSeconds();
        runBlocks(measured, loading);
        least = std::min(least, processCpuSeconds() - start);
    }
    std::printf("%.6f\n", least / ((double)measured * block / rate));
    return 0;
}

// The process's resident memory by kind, in KiB (/proc/self/smaps_rollup), and what malloc holds
// in use (mallinfo2: small blocks and those it maps on its own): anonymous memory beyond the
// latter is mapped by other means, such as the convolvers' own mappings.
struct ResidentKinds
{
    long anonymous = 0, file = 0, mallocInUse = 0;
};

ResidentKinds residentKinds()
{
    ResidentKinds kinds;
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line))
    {
        long kib = 0;
        if (std::sscanf(line.c_str(), "Anonymous: %ld kB", &kib) == 1)
            kinds.anonymous = kib;
        else if (std::sscanf(line.c_str(), "Rss: %ld kB", &kib) == 1)
            kinds.file = kib; // the anonymous part is taken off below
    }
    kinds.file -= kinds.anonymous;
    const auto info = mallinfo2();
    kinds.mallocInUse = (long)((info.uordblks + info.hblkhd) / 1024);
    return kinds;
}

// Where the resident memory of one more instance goes: the third instance opened against the
// process before it, by kind.
int showAddedResidentMemory(juce::VST3PluginFormat& format, const juce::PluginDescription& description)
{
    std::vector<Opened> open;
    open.push_back(openOne(format, description));
    open.push_back(openOne(format, description));
    const auto before = residentKinds();
    open.push_back(openOne(format, description));
    const auto after = residentKinds();
    const long anonymous = after.anonymous - before.anonymous;
    const long inMalloc = after.mallocInUse - before.mallocInUse;
    std::printf("the third instance: %.2f MiB anonymous resident, %.2f MiB file-backed resident\n",
                (double)anonymous / 1024.0, (double)(after.file - before.file) / 1024.0);
    std::printf("    malloc in use: %.2f MiB; mapped by other means (the convolvers' own): %.2f MiB\n",
                (double)inMalloc / 1024.0, (double)(anonymous - inMalloc) / 1024.0);
    return 0;
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}
} // namespace

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile(found, juce::File(CORVANE_VST3_BUNDLE).getFullPathName());
    if (found.size() != 1)
    {
        std::printf("no Corvane.vst3 at %s\n", CORVANE_VST3_BUNDLE);
        return 1;
    }

    if (argc >= 4 && std::strcmp(argv[1], "--cpu") == 0)
        return measureModuleCpu(format, *found[0], argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--resident") == 0)
        return showAddedResidentMemory(format, *found[0]);

    std::printf(
        "Corvane.vst3 instances opened one after another in one process, all kept alive (48 kHz, stereo)\n");
    std::printf("%10s | %16s %16s | %18s %18s\n", "instances", "first open ms", "first RSS MiB",
                "added: median ms", "added: MiB each");
    for (const int count : {1, 2, 8, 16})
    {
        // Each count in a process state of its own making: earlier instances are gone, and so is
        // the bank they shared.
        const double residentBefore = residentMiB();
        std::vector<Opened> open;
        for (int i = 0; i < count; ++i)
            open.push_back(openOne(format, *found[0]));
        if (open.front().instance == nullptr)
            return 1;
        std::vector<double> addedTimes;
        for (size_t i = 1; i < open.size(); ++i)
            addedTimes.push_back(open[i].totalSeconds);
        const double addedMiB =
            count > 1 ? (open.back().residentAfter - open.front().residentAfter) / (double)(count - 1) : 0.0;
        std::printf("%10d | %16.1f %16.1f | %18.1f %18.1f\n", count, open.front().totalSeconds * 1e3,
                    open.front().residentAfter - residentBefore, median(addedTimes) * 1e3, addedMiB);
        if (count == 8)
            for (size_t i = 0; i < open.size(); ++i)
                std::printf("    instance %zu: create %.1f ms, prepare %.1f ms, all %.1f ms\n", i + 1,
                            open[i].createSeconds * 1e3, open[i].prepareSeconds * 1e3,
                            open[i].totalSeconds * 1e3);
        if (count == 16)
            std::printf("first instance: creation %.1f ms (target <= 20), prepare %.1f ms; added instances: "
                        "median %.1f ms (target <= 10), %.1f MiB each (target <= 24)\n",
                        open.front().createSeconds * 1e3, open.front().prepareSeconds * 1e3,
                        median(addedTimes) * 1e3, addedMiB);
    }
    return 0;
}
