#pragma once

// The peer every ratio is taken against: zita-convolver (Debian's libzita-convolver) at its best for
// the comparison IR pair. It is configured as its own JACK tools configure it: the smallest
// partition the host's block (512 at blocks of 512), partitions doubling up to the library's largest
// (Convproc::MAXPART, 8192), one worker thread per partition size above the first. Its two options
// (vector mode and FFTW's measured plans) are each tried and the cheapest combination is the figure.
// It runs in its synchronous mode, so that all of a block's work, the workers' included, is done
// when the block returns; the CPU clock is the whole process's, so every thread of it is counted.

#include <zita-convolver.h>

#include "BenchSupport.h"

namespace ZitaPeer
{
struct Configuration
{
    uint32_t options;
    const char* name;
};

constexpr Configuration configurations[] = {
    {0, "plain"},
    {Convproc::OPT_FFTW_MEASURE, "FFTW measured plans"},
    {Convproc::OPT_VECTOR_MODE, "vector mode"},
    {Convproc::OPT_VECTOR_MODE | Convproc::OPT_FFTW_MEASURE, "vector mode, FFTW measured plans"},
};

constexpr const char* description =
    "zita-convolver at its best: partitions 512 to 8192 (its largest), same IR pair (its sounding taps or "
    "the whole slots, whichever is cheaper), blocks of 512, synchronous, the CPU of all its threads";

// Two inputs, each convolved with its own channel of the IR pair, over whole loads' length after a
// warm-up of one load.
inline BenchSupport::BlockFigures measure(const IrSlot& left, const IrSlot& right, int blockSize,
                                          const Configuration& configuration, int taps = irSlotLength)
{
    using namespace BenchSupport;
    Convproc convolver;
    convolver.set_options(configuration.options);
    const int minPartition = std::max(blockSize, (int)Convproc::MINPART);
    if (convolver.configure(2, 2, (uint32_t)taps, (uint32_t)blockSize, (uint32_t)minPartition,
                            Convproc::MAXPART, 0.5f) != 0)
    {
        std::printf("zita-convolver refused the configuration for blocks of %d\n", blockSize);
        return {};
    }
    convolver.impdata_create(0, 0, 1, const_cast<float*>(left.data()), 0, taps);
    convolver.impdata_create(1, 1, 1, const_cast<float*>(right.data()), 0, taps);
    convolver.start_process(0, SCHED_OTHER);

    juce::AudioBuffer<float> buffer(2, blockSize);
    NoiseSource noise(1);
    const int blocks = (samplesPerLoad / blockSize + 1) * loadsPerRun;
    auto processOneBlock = [&](int)
    {
        noise.fill(buffer);
        for (int c = 0; c < 2; ++c)
            std::memcpy(convolver.inpdata((uint32_t)c), buffer.getReadPointer(c),
                        sizeof(float) * (size_t)blockSize);
        convolver.process(true);
        for (int c = 0; c < 2; ++c)
            std::memcpy(buffer.getWritePointer(c), convolver.outdata((uint32_t)c),
                        sizeof(float) * (size_t)blockSize);
    };
    for (int b = 0; b < blocks / loadsPerRun; ++b)
        processOneBlock(b);
    const auto figures = measureBlocks(blocks, blockSize, processOneBlock);
    convolver.stop_process();
    while (!convolver.check_stop())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    convolver.cleanup();
    return figures;
}

struct Best
{
    BenchSupport::BlockFigures figures;
    const char* configuration = "";
    int taps = irSlotLength; // how much of the IR pair it convolved
};

// Every configuration, `runs` times each; the least CPU of all. `taps`: how much of the slots it
// convolves.
inline Best measureAtItsBest(const IrSlot& left, const IrSlot& right, int blockSize, int runs = 1,
                             int taps = irSlotLength)
{
    Best best;
    best.figures.cpuPerAudioSecond = 1e9;
    for (const auto& configuration : configurations)
        for (int run = 0; run < runs; ++run)
        {
            const auto figures = measure(left, right, blockSize, configuration, taps);
            if (figures.cpuPerAudioSecond > 0.0 && figures.cpuPerAudioSecond < best.figures.cpuPerAudioSecond)
                best = {figures, configuration.name, taps};
        }
    return best;
}

// The last tap either channel of the pair sounds, rounded up to whole 512-tap partitions: the
// slots hold zeros beyond it, which the plug-in's convolvers skip and zita-convolver would not.
inline int soundingTaps(const IrSlot& left, const IrSlot& right)
{
    int last = 0;
    for (int n = 0; n < irSlotLength; ++n)
        if (left[(size_t)n] != 0.0f || right[(size_t)n] != 0.0f)
            last = n + 1;
    return (last + irPartitionSize - 1) / irPartitionSize * irPartitionSize;
}

// The comparison pair, convolved over its sounding taps and over the whole slots: the cheaper.
inline Best measureAtItsBest(const ImpulseResponseBank& bank, int blockSize, int runs = 1)
{
    using namespace BenchSupport;
    const auto& left = bank.irBankLeft[plateForComparison][timeForComparison];
    const auto& right = bank.irBankRight[plateForComparison][timeForComparison];
    const auto sounding = measureAtItsBest(left, right, blockSize, runs, soundingTaps(left, right));
    const auto whole = measureAtItsBest(left, right, blockSize, runs);
    return sounding.figures.cpuPerAudioSecond <= whole.figures.cpuPerAudioSecond ? sounding : whole;
}
} // namespace ZitaPeer
