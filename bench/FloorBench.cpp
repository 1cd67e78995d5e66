// How cheap an exact partitioned FFT convolution of the comparison IR pair can be on this machine,
// with the transform and the products the convolvers ship with, against zita-convolver at its
// best. It times one forward transform and one spectral product at every partition size from 512
// to 65536, then searches every way to cover the IR with partition sizes doubling from 512, and
// prints the cheapest one's cost as a % of one core for the two channels at 48 kHz: a floor under
// any convolver built from these parts, before any chain, I/O or load work. Asserts nothing.

#include <cmath>
#include <cstdio>
#include <vector>

#include <pffft.h>

#include "BenchSupport.h"
#include "SpectrumKernels.h"
#include "ZitaPeer.h"

using namespace BenchSupport;

namespace
{
constexpr int smallestPartition = 512;
constexpr int largestPartition = 65536;

// Nanoseconds per audio sample of one channel: one transform (forward or inverse) per P samples,
// and one partition's product per P samples.
struct LevelCost
{
    int partition;
    double transform;
    double product;
};

template <typename Work> double leastSecondsPerCall(int calls, Work&& work)
{
    double least = 1e9;
    for (int run = 0; run < 7; ++run)
    {
        const double start = threadCpuSeconds();
        for (int c = 0; c < calls; ++c)
            work();
        least = std::min(least, (threadCpuSeconds() - start) / calls);
    }
    return least;
}

LevelCost measureLevel(int partition)
{
    const int floats = 2 * partition;
    PFFFT_Setup* setup = pffft_new_setup(floats, PFFFT_REAL);
    auto buffer = [floats]
    { return static_cast<float*>(pffft_aligned_malloc(sizeof(float) * (size_t)floats)); };
    float *a = buffer(), *b = buffer(), *acc = buffer(), *work = buffer();
    for (int i = 0; i < floats; ++i)
    {
        a[i] = std::sin(0.1f * (float)i);
        b[i] = std::cos(0.37f * (float)i);
        acc[i] = 0.0f;
    }
    const int calls = std::max(16, (1 << 23) / floats);
    const double transform =
        leastSecondsPerCall(calls, [&] { pffft_transform(setup, a, acc, work, PFFFT_FORWARD); });
    const double product =
        leastSecondsPerCall(calls, [&] { SpectrumKernels::multiplyAccumulatePaired(a, b, acc, 0, floats); });
    for (float* p : {a, b, acc, work})
        pffft_aligned_free(p);
    pffft_destroy_setup(setup);
    return {partition, transform * 1e9 / partition, product * 1e9 / partition};
}

struct Scheme
{
    double nanosecondsPerSample = 1e9;
    std::vector<std::pair<int, int>> levels; // partition size, count
};

// Sizes 512 up, each level's first partition two of its lengths into the IR, so that a whole
// period is left to compute it (the shipped convolver's rule, and the usual one); two transforms
// per level (forward and inverse), the least any convolver needs. The products are timed on
// spectra in cache, so the figure is a floor, not an estimate.
Scheme cheapestScheme(const std::vector<LevelCost>& costs, int taps)
{
    Scheme best;
    const int larger = (int)costs.size() - 1;
    for (int mask = 0; mask < (1 << larger); ++mask)
    {
        std::vector<LevelCost> chosen{costs[0]};
        for (int i = 0; i < larger; ++i)
            if ((mask & (1 << i)) != 0)
                chosen.push_back(costs[(size_t)i + 1]);
        Scheme scheme{0.0, {}};
        bool fits = true;
        for (size_t i = 0; i < chosen.size() && fits; ++i)
        {
            const int start = i == 0 ? 0 : 2 * chosen[i].partition;
            const int end = i + 1 < chosen.size() ? 2 * chosen[i + 1].partition : taps;
            fits = start < end;
            const int count = (end - start + chosen[i].partition - 1) / chosen[i].partition;
            scheme.nanosecondsPerSample += 2 * chosen[i].transform + count * chosen[i].product;
            scheme.levels.push_back({chosen[i].partition, count});
        }
        if (fits && scheme.nanosecondsPerSample < best.nanosecondsPerSample)
            best = scheme;
    }
    return best;
}

// The shipped convolvers' layout: 36 partitions of 512 (the head's 4 and the tail's first 32), the
// rest of 8192, those past the sounding taps skipped as silent; three transforms of 512 per block
// (one forward, and the head's and the tail's own inverse, which the engine's alignment needs).
Scheme shippedScheme(const std::vector<LevelCost>& costs, int taps)
{
    const LevelCost& small = costs[0];
    const LevelCost& large = costs[4];
    const int smallCount = std::min(36, taps / small.partition);
    const int largeCount = std::max(0, (taps - 36 * small.partition + large.partition - 1) / large.partition);
    return {3 * small.transform + smallCount * small.product +
                (largeCount > 0 ? 2 * large.transform + largeCount * large.product : 0.0),
            {{small.partition, smallCount}, {large.partition, largeCount}}};
}

// Two channels at 48 kHz, as % of one core.
double percentOfCore(double nanosecondsPerSample)
{
    return 2.0 * nanosecondsPerSample * 1e-9 * sampleRate * 100.0;
}

void printScheme(const char* name, const Scheme& scheme)
{
    std::printf("  %-34s %6.3f %%  ", name, percentOfCore(scheme.nanosecondsPerSample));
    for (const auto& [partition, count] : scheme.levels)
        std::printf(" %d x %d", count, partition);
    std::printf("\n");
}
} // namespace

int main()
{
    auto processor = preparedProcessor(512);
    const auto& bank = processor->getImpulseResponseBank();
    const auto& left = bank.irBankLeft[plateForComparison][timeForComparison];
    const auto& right = bank.irBankRight[plateForComparison][timeForComparison];
    const int sounding = ZitaPeer::soundingTaps(left, right);

    std::vector<LevelCost> costs;
    std::printf("per sample of one channel, ns (PFFFT transform, the convolvers' %s product kernel)\n",
                SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2 ? "AVX2" : "SSE");
    for (int partition = smallestPartition; partition <= largestPartition; partition *= 2)
    {
        costs.push_back(measureLevel(partition));
        std::printf("  partition %6d: transform %.2f, product %.3f\n", partition, costs.back().transform,
                    costs.back().product);
    }

    const auto zitaSlot = ZitaPeer::measureAtItsBest(left, right, 512, 3);
    const auto zitaSounding = ZitaPeer::measureAtItsBest(left, right, 512, 3, sounding);
    const double peer =
        std::min(zitaSlot.figures.cpuPerAudioSecond, zitaSounding.figures.cpuPerAudioSecond) * 100.0;

    std::printf("\nIR pair: %d taps held, %d sounding; 48 kHz, two channels, %% of one core\n", irSlotLength,
                sounding);
    printScheme("cheapest exact scheme, whole slot", cheapestScheme(costs, irSlotLength));
    const Scheme cheapest = cheapestScheme(costs, sounding);
    printScheme("cheapest exact scheme, sounding taps", cheapest);
    printScheme("the shipped layout, sounding taps", shippedScheme(costs, sounding));
    std::printf("  zita-convolver at its best, whole slot   %6.3f %%  (%s)\n",
                zitaSlot.figures.cpuPerAudioSecond * 100.0, zitaSlot.configuration);
    std::printf("  zita-convolver at its best, sounding taps %6.3f %%  (%s)\n",
                zitaSounding.figures.cpuPerAudioSecond * 100.0, zitaSounding.configuration);
    const double floor = percentOfCore(cheapest.nanosecondsPerSample);
    std::printf("floor / peer: %.2f (the whole plug-in's target is 0.45, i.e. %.3f %%)\n", floor / peer,
                0.45 * peer);
    return 0;
}
