// Where the convolution's time goes, against the uniform reference engine and zita-convolver on
// the same IR pair: Google Benchmark times the four convolvers settled (in the 64-sample stretches
// the engine runs), the head and tail pairs, the tail while an IR loads, the alignment delay, the
// multiply-accumulate kernels and the transforms; then the side-by-side ratios, one load's
// corrections (counted), and with --phases the whole processor's callbacks by their position in the
// long partitions' period. Prints figures; asserts nothing.

#include <benchmark/benchmark.h>

#include <array>
#include <map>
#include <string>

#include "BenchSupport.h"
#include "SpectrumKernels.h"
#include "ZitaPeer.h"
#include "support/UniformConvolutionEngine.h"

using namespace BenchSupport;

namespace
{
constexpr int stretch = 64;

const ImpulseResponseBank& bank()
{
    static const auto processor = preparedProcessor(512);
    return processor->getImpulseResponseBank();
}

struct Noise
{
    alignas(32) float left[stretch], right[stretch];
    juce::Random random{5};
    void next() noexcept
    {
        for (int n = 0; n < stretch; ++n)
        {
            left[n] = random.nextFloat() - 0.5f;
            right[n] = -left[n];
        }
    }
};

// Seconds of audio per iteration, for the "per second of audio" figures.
void countAudio(benchmark::State& state, int samplesPerIteration)
{
    state.counters["audio_s"] =
        benchmark::Counter((double)samplesPerIteration / sampleRate * (double)state.iterations());
}

// The four convolvers of an engine, settled, a stretch at a time.
template <typename Engine> void Convolvers(benchmark::State& state)
{
    static auto engine = settledEngine<Engine>(bank());
    Noise noise;
    alignas(32) float out[4][stretch];
    for (auto _ : state)
    {
        noise.next();
        engine->convolve(noise.left, noise.right, stretch, out[0], out[1], out[2], out[3]);
        benchmark::DoNotOptimize(out);
    }
    countAudio(state, stretch);
}

// One pair of the shipped engine's convolvers, settled; with `loading`, the tail while an IR loads
// (512-tap corrections for the whole long part), a new switch whenever one is done.
void Pair(benchmark::State& state, bool head, bool loading)
{
    static auto engine = settledEngine<ConvolutionEngine>(bank());
    PlateSwitcher switcher;
    int time = 6;
    Noise noise;
    alignas(32) float outLeft[stretch], outRight[stretch];
    for (auto _ : state)
    {
        if (loading)
        {
            if (!switcher.isLoading())
            {
                time = time == 6 ? 5 : 6;
                switcher.switchTo(0, time, bank().irBankLeft[0][(size_t)time],
                                  bank().irBankRight[0][(size_t)time]);
            }
            switcher.runLoadPass(stretch, *engine);
        }
        noise.next();
        if (head)
        {
            engine->headLeft.process(noise.left, outLeft, stretch);
            engine->headRight.process(noise.right, outRight, stretch);
        }
        else
        {
            engine->tailLeft.process(noise.left, outLeft, stretch);
            engine->tailRight.process(noise.right, outRight, stretch);
        }
        benchmark::DoNotOptimize(outLeft);
        benchmark::DoNotOptimize(outRight);
    }
    countAudio(state, stretch);
}

void AlignmentDelay(benchmark::State& state)
{
    static auto engine = settledEngine<ConvolutionEngine>(bank());
    Noise noise;
    for (auto _ : state)
    {
        noise.next();
        engine->alignTail(noise.left, noise.right, stretch);
        benchmark::DoNotOptimize(noise.left);
    }
    countAudio(state, stretch);
}

struct Spectra
{
    float* a = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 32768));
    float* b = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 32768));
    float* acc = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 32768));
    float* scratch = static_cast<float*>(pffft_aligned_malloc(sizeof(float) * 32768));
    Spectra()
    {
        juce::Random random(4);
        for (int i = 0; i < 32768; ++i)
        {
            a[i] = random.nextFloat();
            b[i] = random.nextFloat();
            acc[i] = 0.0f;
        }
    }
    ~Spectra()
    {
        for (auto* p : {a, b, acc, scratch})
            pffft_aligned_free(p);
    }
};

// One 1024-point spectral multiply-accumulate: PFFFT's own (0), the SSE kernel (1), AVX2/FMA (2).
void MultiplyAccumulate(benchmark::State& state)
{
    Spectra s;
    constexpr int floats = 1024;
    PFFFT_Setup* setup = pffft_new_setup(floats, PFFFT_REAL);
    const int kind = (int)state.range(0);
    if (kind == 2 && !SpectrumKernels::cpuHasAvx2())
        state.SkipWithError("no AVX2 on this CPU");
    for (auto _ : state)
    {
        if (kind == 0)
            pffft_zconvolve_accumulate(setup, s.a, s.b, s.acc, 0.5f);
        else if (kind == 1)
            SpectrumKernels::multiplyAccumulateSse(s.a, s.b, s.acc, 0, floats, 0.5f);
        else
            SpectrumKernels::multiplyAccumulateAvx2(s.a, s.b, s.acc, 0, floats, 0.5f);
        benchmark::ClobberMemory();
    }
    pffft_destroy_setup(setup);
}

// One forward real transform of the given size.
void Transform(benchmark::State& state)
{
    Spectra s;
    PFFFT_Setup* setup = pffft_new_setup((int)state.range(0), PFFFT_REAL);
    for (auto _ : state)
    {
        pffft_transform(setup, s.a, s.a, s.scratch, PFFFT_FORWARD);
        benchmark::ClobberMemory();
    }
    pffft_destroy_setup(setup);
}

// The figures as Google Benchmark reports them, kept by name for the ratio table: CPU seconds (of
// every thread of the process) per second of audio, the least of the repetitions.
class KeepingReporter : public benchmark::ConsoleReporter
{
  public:
    std::map<std::string, double> cpuPerAudioSecond;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
        {
            const auto audio = run.counters.find("audio_s");
            if (run.run_type != Run::RT_Iteration || audio == run.counters.end() ||
                audio->second.value <= 0.0)
                continue;
            const double perAudioSecond =
                run.GetAdjustedCPUTime() * (double)run.iterations / 1e9 / audio->second.value;
            const std::string name = run.run_name.function_name;
            auto kept = cpuPerAudioSecond.find(name);
            if (kept == cpuPerAudioSecond.end() || perAudioSecond < kept->second)
                cpuPerAudioSecond[name] = perAudioSecond;
        }
    }
};

// Older 512-tap products per block once a load is over and its rebuilds are done.
constexpr int settledProducts = NonUniformConvolver<ConvolutionEngine::tailPartitions>::shortPartitions - 1;

// One IR switch through a settled engine's tail pair, from the switch until the 512-tap products
// are back to those of a settled convolver: their mean and peak count per block (counted, so the
// same in every run) and the pair's CPU per second of audio over that time.
struct LoadFigures
{
    double meanProducts = 0.0, cpu = 0.0;
    int64_t peakProducts = 0, settledAfter = -1;
};

LoadFigures measureOneLoad(ConvolutionEngine& engine, const IrSlot& left, const IrSlot& right,
                           const std::vector<float>& input)
{
    PlateSwitcher switcher;
    switcher.switchTo(0, 0, left, right);
    LoadFigures figures;
    int64_t productSum = 0, blocksCounted = 0;
    float sinkLeft = 0.0f, sinkRight = 0.0f;
    const double start = threadCpuSeconds();
    for (int n = 0; n < 48000 * 8 && figures.settledAfter < 0; ++n)
    {
        switcher.runLoadPass(1, engine);
        const float x = input[(size_t)n % input.size()];
        engine.tailLeft.process(&x, &sinkLeft, 1);
        engine.tailRight.process(&x, &sinkRight, 1);
        if (n % 512 == 511)
        {
            const int active = engine.tailLeft.activeProducts();
            productSum += active;
            figures.peakProducts = std::max<int64_t>(figures.peakProducts, active);
            ++blocksCounted;
            if (!switcher.isLoading() && active <= settledProducts)
                figures.settledAfter = n + 1;
        }
    }
    figures.cpu = (threadCpuSeconds() - start) / ((double)figures.settledAfter / sampleRate);
    figures.meanProducts = (double)productSum / (double)blocksCounted;
    return figures;
}

// Three switches in turn between two IRs; the least CPU of the three, on a shared machine.
LoadFigures leastOfThreeLoads(ConvolutionEngine& engine, const ImpulseResponseBank& bank,
                              const std::vector<float>& input)
{
    LoadFigures least;
    for (int i = 0; i < 3; ++i)
    {
        const int time = i % 2 == 0 ? 5 : 6;
        const auto figures = measureOneLoad(engine, bank.irBankLeft[0][(size_t)time],
                                            bank.irBankRight[0][(size_t)time], input);
        if (i == 0 || figures.cpu < least.cpu)
            least = figures;
    }
    return least;
}

// Where the time goes: the convolvers settled, split into head and tail; the tail while an IR

void printRatios(const KeepingReporter& reporter)
{
    auto figure = [&](const char* name)
    {
        const auto found = reporter.cpuPerAudioSecond.find(name);
        return found == reporter.cpuPerAudioSecond.end() ? 0.0 : found->second;
    };
    const double ours = figure("Convolvers<ConvolutionEngine>");
    const double uniform = figure("Convolvers<UniformConvolutionEngine>");
    // The peer as the whole plug-in's table measures it (ZitaPeer.h).
    const auto peer = ZitaPeer::measureAtItsBest(bank(), 512);
    const double zita = peer.figures.cpuPerAudioSecond;
    std::printf(
        "\nthe 4 convolvers, settled, CPU per second of audio (least of the repetitions): shipped %.4f, "
        "uniform reference %.4f, %s (%s) %.4f\n"
        "  shipped / uniform %.2f (target <= 0.5), shipped / zita %.2f (target <= 0.5)\n",
        ours, uniform, ZitaPeer::description, peer.configuration, zita, ours / uniform, ours / zita);
    std::printf(
        "breakdown: head pair %.4f, tail pair settled %.4f, tail pair loading %.4f, alignment delay %.4f\n",
        figure("HeadPair"), figure("TailPair"), figure("TailPairLoading"), figure("AlignmentDelay"));
    std::vector<float> input((size_t)48000 * 5);
    juce::Random random(4);
    for (auto& x : input)
        x = random.nextFloat() - 0.5f;
    auto engine = settledEngine<ConvolutionEngine>(bank());
    const auto load = leastOfThreeLoads(*engine, bank(), input);
    std::printf("one load's corrections in a tail convolver: %.1f products of 512 taps per block on average "
                "(%d when settled), %lld at most, settled again %lld samples after the switch; the tail pair "
                "over that time %.4f (least of 3 loads)\n",
                load.meanProducts, settledProducts, (long long)load.peakProducts,
                (long long)load.settledAfter, load.cpu);
}

// The mean thread CPU time of a callback by its position within two periods (16,384 samples) of
// the tail's long partitions, settled: shows which scheduled piece of work lands where. For
// 64-sample callbacks, the median position and the slowest sixteen; for 512, every position.
void printCallbackTimesByPhase(int blockSize, double rate = sampleRate)
{
    // Two periods of the engine's clock, in host samples.
    const int period = 16384 * hostSamplesPerEngineSample(rate);
    auto processor = preparedProcessor(blockSize, rate);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(1);
    const int warmUp = (samplesPerLoad + settleSamples) * hostSamplesPerEngineSample(rate) / blockSize;
    for (int b = 0; b < warmUp; ++b)
    {
        fillNoise(buffer, random);
        processor->processBlock(buffer, midi);
    }
    std::vector<double> sum((size_t)(period / blockSize), 0.0), worst((size_t)(period / blockSize), 0.0);
    const int blocks = (int)rate * 20 / blockSize;
    int phase = (warmUp * blockSize) % period / blockSize;
    for (int b = 0; b < blocks; ++b, phase = (phase + 1) % (period / blockSize))
    {
        fillNoise(buffer, random);
        const double start = threadCpuSeconds();
        processor->processBlock(buffer, midi);
        const double t = threadCpuSeconds() - start;
        sum[(size_t)phase] += t;
        worst[(size_t)phase] = std::max(worst[(size_t)phase], t);
    }
    std::vector<std::pair<double, int>> byPhase;
    for (size_t i = 0; i < sum.size(); ++i)
        byPhase.push_back({sum[i] / (blocks / (double)sum.size()), (int)i * blockSize});
    auto inOrder = byPhase;
    std::sort(byPhase.begin(), byPhase.end());
    std::printf(
        "%.0f Hz, %d-sample callbacks by host position in the period, mean thread CPU: median %.1f us;", rate,
        blockSize, byPhase[byPhase.size() / 2].first * 1e6);
    if (blockSize >= 512)
    {
        for (const auto& p : inOrder)
            std::printf(" %d: %.1f", p.second, p.first * 1e6);
        std::printf("\n");
        return;
    }
    // The mean by position within the 512-sample block of the engine's clock.
    const int perBlock = std::max(1, 512 * hostSamplesPerEngineSample(rate) / blockSize);
    std::printf(" by position in the 512 (engine samples):");
    for (int i = 0; i < perBlock; ++i)
    {
        double total = 0.0;
        for (size_t k = (size_t)i; k < byPhase.size(); k += (size_t)perBlock)
            total += inOrder[k].first;
        std::printf(" %d: %.1f", i * blockSize / hostSamplesPerEngineSample(rate),
                    total / (double)(byPhase.size() / (size_t)perBlock) * 1e6);
    }
    std::printf(";");
    std::printf(" slowest:");
    for (size_t i = 0; i < 16; ++i)
    {
        const auto& p = byPhase[byPhase.size() - 1 - i];
        std::printf(" %d (%d in its 512) %.1f us, worst %.1f;", p.second,
                    p.second / hostSamplesPerEngineSample(rate) % 512, p.first * 1e6,
                    worst[(size_t)(p.second / blockSize)] * 1e6);
    }
    std::printf("\n");
}

// The partition loads a callback ran: the schedule's loads from counter value `before` up to `after`
// (idle: to the end of the load).
int loadsBetween(int before, int after)
{
    const int end = after == PlateSwitcher::idle ? PlateSwitcher::lastCounterValue + 1 : after;
    int loads = 0;
    PlateSwitcher::PartitionTarget target{};
    for (int n = std::max(before, 0); n < end; ++n)
        loads += PlateSwitcher::scheduledLoad(n, target) ? 1 : 0;
    return loads;
}

// Least squares of the time over the corrections held and the partition loads run: the
// intercept, then the cost of each (Cramer's rule on the normal equations).
template <typename Callback>
std::array<double, 3> fitTimeOverCorrectionsAndLoads(const std::vector<Callback>& callbacks)
{
    double m[3][3] = {}, v[3] = {};
    for (const auto& c : callbacks)
    {
        const double x[3] = {1.0, (double)c.products, (double)c.loads};
        for (int i = 0; i < 3; ++i)
        {
            v[i] += x[i] * c.cpu;
            for (int j = 0; j < 3; ++j)
                m[i][j] += x[i] * x[j];
        }
    }
    auto determinant = [](const double a[3][3])
    {
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double whole = determinant(m);
    std::array<double, 3> fit{};
    for (int k = 0; k < 3; ++k)
    {
        double replaced[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                replaced[i][j] = j == k ? v[i] : m[i][j];
        fit[(size_t)k] = whole != 0.0 ? determinant(replaced) / whole : 0.0;
    }
    return fit;
}

// The whole processor's callbacks while IR switches follow each other, the least of three runs per
// callback: where the slowest ones fall (samples since the switch, position in the long partitions'
// period, 512-tap corrections running, partition loads run) and the mean by stretch of the load,
// against the median.
void printLoadingCallbacks(int blockSize, double rate = sampleRate)
{
    const int factor = hostSamplesPerEngineSample(rate);
    struct Callback
    {
        double cpu = 1e9;
        int loadCounter = 0, products = 0, loads = 0;
        int64_t sample = 0;
    };
    const int blocksPerLoad = samplesPerLoad * factor / blockSize + 1;
    const int loads = std::max(loadsPerRun, 5000 * blockSize / (samplesPerLoad * factor) + 1);
    std::vector<Callback> callbacks((size_t)(blocksPerLoad * loads));
    for (int repeat = 0; repeat < 3; ++repeat)
    {
        auto processor = preparedProcessor(blockSize, rate);
        juce::AudioBuffer<float> buffer(2, blockSize);
        juce::MidiBuffer midi;
        juce::Random random(1);
        for (int b = 0; b < blocksPerLoad; ++b)
        {
            fillNoise(buffer, random);
            processor->processBlock(buffer, midi);
        }
        for (size_t b = 0; b < callbacks.size(); ++b)
        {
            if (b % (size_t)blocksPerLoad == 0)
                setParameter(*processor, ParameterIds::time,
                             (b / (size_t)blocksPerLoad) % 2 == 0 ? 3.0f : 2.0f);
            fillNoise(buffer, random);
            const int counterBefore =
                b % (size_t)blocksPerLoad == 0 ? 0 : processor->getPlateSwitcher().partitionLoadCounter;
            const double start = threadCpuSeconds();
            processor->processBlock(buffer, midi);
            const double t = threadCpuSeconds() - start;
            auto& c = callbacks[b];
            c.cpu = std::min(c.cpu, t);
            c.loadCounter = processor->getPlateSwitcher().partitionLoadCounter;
            c.loads = counterBefore == PlateSwitcher::idle ? 0 : loadsBetween(counterBefore, c.loadCounter);
            const auto& engine = processor->getConvolutionEngine();
            c.products = engine.tailLeft.activeProducts() + engine.tailRight.activeProducts();
            c.sample = (int64_t)(b + (size_t)blocksPerLoad) * blockSize / factor;
        }
    }
    std::vector<double> times;
    for (const auto& c : callbacks)
        times.push_back(c.cpu);
    std::sort(times.begin(), times.end());
    const double median = times[times.size() / 2];
    const double p999 = times[std::min(times.size() - 1, times.size() * 999 / 1000)];
    std::printf("\n%.0f Hz, %d-sample callbacks while IRs load (least of 3 runs): median %.1f us, p99.9 %.1f "
                "us (%.2f x)\n",
                rate, blockSize, median * 1e6, p999 * 1e6, p999 / median);
    constexpr int stretches = 8;
    std::printf("  mean / median by stretch of the load (and tail corrections, both channels):");
    for (int s = 0; s < stretches; ++s)
    {
        double sum = 0.0;
        int64_t products = 0, count = 0;
        for (const auto& c : callbacks)
        {
            const int n = c.loadCounter < 0 ? PlateSwitcher::lastCounterValue : c.loadCounter;
            if (n * stretches / (PlateSwitcher::lastCounterValue + 1) != s)
                continue;
            sum += c.cpu;
            products += c.products;
            ++count;
        }
        if (count > 0)
            std::printf(" %.2f (%lld)", sum / (double)count / median, (long long)(products / count));
    }
    // How much of a callback's time the running corrections and the loads run explain: a
    // least-squares fit of the time over both.
    const auto fit = fitTimeOverCorrectionsAndLoads(callbacks);
    int mostHeld = 0, mostLoads = 0;
    for (const auto& c : callbacks)
    {
        mostHeld = std::max(mostHeld, c.products);
        mostLoads = std::max(mostLoads, c.loads);
    }
    auto predicted = [&](int products, int loadsRun)
    { return (fit[0] + fit[1] * products + fit[2] * loadsRun) / median; };
    std::printf(
        "\n  time ~ %.2f us + %.3f us per correction held (both channels) + %.2f us per partition load run: "
        "%.2f x the median settled (62, no load), %.2f x at the most held (%d) with the most loads (%d)",
        fit[0] * 1e6, fit[1] * 1e6, fit[2] * 1e6, predicted(62, 0), predicted(mostHeld, mostLoads), mostHeld,
        mostLoads);
    std::printf("\n  the slowest: samples since the switch, position in the 8192-sample period, corrections, "
                "loads run, x median\n");
    auto slowest = callbacks;
    std::sort(slowest.begin(), slowest.end(),
              [](const Callback& a, const Callback& b) { return a.cpu > b.cpu; });
    for (size_t i = 0; i < 12 && i < slowest.size(); ++i)
        std::printf("   %6d %5lld %4d %3d %.2f\n", slowest[i].loadCounter,
                    (long long)(slowest[i].sample % 8192), slowest[i].products, slowest[i].loads,
                    slowest[i].cpu / median);
}
} // namespace

BENCHMARK_TEMPLATE(Convolvers, ConvolutionEngine)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK_TEMPLATE(Convolvers, UniformConvolutionEngine)->MeasureProcessCPUTime()->Repetitions(3);
BENCHMARK_CAPTURE(Pair, HeadPair, true, false)->Name("HeadPair")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Pair, TailPair, false, false)->Name("TailPair")->MeasureProcessCPUTime();
BENCHMARK_CAPTURE(Pair, TailPairLoading, false, true)->Name("TailPairLoading")->MeasureProcessCPUTime();
BENCHMARK(AlignmentDelay)->MeasureProcessCPUTime();
BENCHMARK(MultiplyAccumulate)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(Transform)->Arg(1024)->Arg(8192)->Arg(32768);

int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    bool phases = false;
    for (int i = 1; i < argc; ++i)
        phases = phases || std::strcmp(argv[i], "--phases") == 0;
    benchmark::Initialize(&argc, argv);
    KeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    if (phases)
    {
        printCallbackTimesByPhase(64);
        printCallbackTimesByPhase(512);
        printCallbackTimesByPhase(64, 96000.0);
        printLoadingCallbacks(64);
        printLoadingCallbacks(512);
        printLoadingCallbacks(64, 96000.0);
    }
    benchmark::Shutdown();
    return 0;
}
