// Speed of the whole processor at 48 kHz stereo with the default parameters
// while an IR load runs, against zita-convolver running the same IR pair, and
// the cost of prepareToPlay against the floor of decoding and resampling the
// files once. Prints figures; asserts nothing.

#include <zita-convolver.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <thread>
#include <type_traits>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "core/Parameters.h"
#include "core/PluginProcessor.h"
#include "engine/SpectrumKernels.h"
#include "support/PerSampleReverb.h"
#include "support/SessionDrive.h"
#include "support/UniformConvolutionEngine.h"

namespace {
constexpr double sampleRate = 48000.0;
// Each measured run covers whole IR loads: the load lasts 106,382 samples after
// a switch.
constexpr int samplesPerLoad = 106382;
constexpr int loadsPerRun = 4;
constexpr int plateForComparison = 2; // EMT
constexpr int timeForComparison = 2;  // 2.5 s, the default
// After a load the long partitions of the tail are rebuilt from the new IR over
// a few seconds, while 512-tap corrections stand in for them; "idle" starts
// when that is done.
constexpr int settleSamples = 48000 * 6;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

// The calling thread's own CPU time: a block's work without the time other
// programs on a shared machine took the core away.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

struct BlockFigures {
  double cpuPerAudioSecond =
      0.0; // CPU seconds of the whole process per second of audio
  double worstOverMean = 0.0; // worst wall time of one block over the mean
  double p999OverMedian =
      0.0; // 99.9th-percentile wall time of one block over the median
  double p999OverMedianCpu = 0.0; // the same of the block's thread CPU time
  std::vector<double> cpuTimes;   // each block's thread CPU time
};

double p999OverMedian(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  return times[std::min(times.size() - 1, times.size() * 999 / 1000)] / median;
}

// Runs `processOneBlock` over `blocks` blocks, timing each; the CPU clock
// counts every thread of the process, so a convolver's worker threads are
// charged too.
BlockFigures measureBlocks(int blocks, int blockSize,
                           const std::function<void(int)> &processOneBlock) {
  std::vector<double> times((size_t)blocks), cpuTimes((size_t)blocks);
  const double cpuStart = processCpuSeconds();
  for (int b = 0; b < blocks; ++b) {
    const double start = wallSeconds();
    const double cpuBlockStart = threadCpuSeconds();
    processOneBlock(b);
    cpuTimes[(size_t)b] = threadCpuSeconds() - cpuBlockStart;
    times[(size_t)b] = wallSeconds() - start;
  }
  const double cpu = processCpuSeconds() - cpuStart;
  double total = 0.0, worst = 0.0;
  for (const double t : times) {
    total += t;
    worst = std::max(worst, t);
  }
  const double audioSeconds = (double)blocks * blockSize / sampleRate;
  return {cpu / audioSeconds, worst / (total / blocks), p999OverMedian(times),
          p999OverMedian(cpuTimes), cpuTimes};
}

void fillNoise(juce::AudioBuffer<float> &buffer, juce::Random &random) {
  for (int c = 0; c < buffer.getNumChannels(); ++c)
    for (int n = 0; n < buffer.getNumSamples(); ++n)
      buffer.setSample(c, n, (random.nextFloat() * 2.0f - 1.0f) * 0.25f);
}

void setParameter(juce::AudioProcessor &processor, const juce::String &id,
                  float value) {
  for (auto *parameter : processor.getParameters())
    if (auto *ranged = dynamic_cast<juce::RangedAudioParameter *>(parameter))
      if (ranged->getParameterID() == id)
        ranged->setValueNotifyingHost(ranged->convertTo0to1(value));
}

std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor(int blockSize) {
  auto processor = std::make_unique<AudioPluginAudioProcessor>();
  processor->setRateAndBufferSizeDetails(sampleRate, blockSize);
  processor->prepareToPlay(sampleRate, blockSize);
  return processor;
}

// The whole processor, default parameters; "Time" toggles between 2.5 and 3 s
// at every load's start, so a partition load runs during every measured block,
// unless `switching` is off, when the IR stays as the warm-up loaded it.
BlockFigures measureProcessor(AudioPluginAudioProcessor &processor,
                              int blockSize, bool switching = true,
                              int loads = loadsPerRun) {
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  juce::Random random(1);
  const int blocksPerLoad = samplesPerLoad / blockSize + 1;
  // Warm-up: the first load after prepareToPlay; when settled, also the rebuild
  // after it.
  const int warmUpBlocks =
      blocksPerLoad + (switching ? 0 : settleSamples / blockSize);
  for (int b = 0; b < warmUpBlocks; ++b) {
    fillNoise(buffer, random);
    processor.processBlock(buffer, midi);
  }
  return measureBlocks(blocksPerLoad * loads, blockSize, [&](int b) {
    if (switching && b % blocksPerLoad == 0)
      setParameter(processor, ParameterIds::time,
                   (b / blocksPerLoad) % 2 == 0 ? 3.0f : 2.0f);
    fillNoise(buffer, random);
    processor.processBlock(buffer, midi);
  });
}

// zita-convolver, two inputs each convolved with its own channel of the same IR
// pair, in its synchronous mode so that every block's work, including its
// worker threads', is done and counted.
BlockFigures measureZita(const IrSlot &left, const IrSlot &right,
                         int blockSize) {
  Convproc convolver;
  const int minPartition = std::max(blockSize, (int)Convproc::MINPART);
  if (convolver.configure(2, 2, irSlotLength, (uint32_t)blockSize,
                          (uint32_t)minPartition, Convproc::MAXPART,
                          0.5f) != 0) {
    std::printf("zita-convolver refused the configuration for blocks of %d\n",
                blockSize);
    return {};
  }
  convolver.impdata_create(0, 0, 1, const_cast<float *>(left.data()), 0,
                           irSlotLength);
  convolver.impdata_create(1, 1, 1, const_cast<float *>(right.data()), 0,
                           irSlotLength);
  convolver.start_process(0, SCHED_OTHER);

  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::Random random(1);
  const int blocks = (samplesPerLoad / blockSize + 1) * loadsPerRun;
  auto processOneBlock = [&](int) {
    fillNoise(buffer, random);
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

// Runs `samples` samples of noise through an engine; returns the process CPU
// seconds per second of audio.
template <typename Engine>
double runEngine(Engine &engine, int samples, int seed) {
  juce::Random random(seed);
  volatile float sink = 0.0f;
  const double cpuStart = processCpuSeconds();
  for (int n = 0; n < samples; ++n) {
    const float x = random.nextFloat() - 0.5f;
    float left = x, right = -x, headLeft, headRight;
    engine.convolve(&left, &right, 1, &headLeft, &headRight, &left, &right);
    engine.alignTail(&left, &right, 1);
    sink = sink + headLeft + right;
  }
  return (processCpuSeconds() - cpuStart) / (samples / sampleRate);
}

// An engine with the comparison IR pair loaded whole and settled.
template <typename Engine>
std::unique_ptr<Engine> settledEngine(const ImpulseResponseBank &bank) {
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

// The four convolvers alone, without the engine's alignment delay line,
// settled.
template <typename Engine>
double convolversOnlyCpuPerAudioSecond(const ImpulseResponseBank &bank) {
  auto engine = settledEngine<Engine>(bank);
  juce::Random random(5);
  volatile float sink = 0.0f;
  constexpr int samples = 48000 * 10;
  const double cpuStart = processCpuSeconds();
  for (int n = 0; n < samples; ++n) {
    const float x = random.nextFloat() - 0.5f;
    sink = sink + engine->headLeft.processSample(x) +
           engine->headRight.processSample(-x) +
           engine->tailLeft.processSample(x) +
           engine->tailRight.processSample(-x);
  }
  return (processCpuSeconds() - cpuStart) / (samples / sampleRate);
}

// The four convolvers with a whole IR loaded and idle, alone: CPU seconds per
// second of audio.
template <typename Engine>
double convolutionCpuPerAudioSecond(const ImpulseResponseBank &bank) {
  auto engine = settledEngine<Engine>(bank);
  return runEngine(*engine, 48000 * 10, 2);
}

// The flatness of the callback: the 99.9th-percentile block time over the
// median, with the IR settled and while a switch's load runs; then the
// convolution's total cost against the uniform reference engine and
// zita-convolver. The machine is shared: other programs' cache traffic and the
// host's preemptions land in single callbacks. Each measurement is therefore
// made three times from a fresh processor with the same input; the work is
// deterministic, so per callback the least of the three times is the code's own
// cost, and its p99.9 / median is the figure the targets refer to. The last
// processor is kept.
double leastOfThreeSpread(int blockSize, bool switching,
                          std::unique_ptr<AudioPluginAudioProcessor> &processor,
                          bool printEachRun) {
  constexpr int repeats = 3;
  // At least 5000 callbacks each, so that the 99.9th percentile is not simply
  // the slowest.
  const int loads =
      std::max(loadsPerRun, 5000 * blockSize / samplesPerLoad + 1);
  std::vector<double> leastCpu;
  for (int repeat = 0; repeat < repeats; ++repeat) {
    processor = preparedProcessor(blockSize);
    const auto figures =
        measureProcessor(*processor, blockSize, switching, loads);
    if (printEachRun)
      std::printf(" %6.2f wall %5.2f CPU |", figures.p999OverMedian,
                  figures.p999OverMedianCpu);
    if (leastCpu.empty())
      leastCpu = figures.cpuTimes;
    for (size_t b = 0; b < leastCpu.size(); ++b)
      leastCpu[b] = std::min(leastCpu[b], figures.cpuTimes[b]);
  }
  return p999OverMedian(leastCpu);
}

void printFlatLoadFigures() {
  std::printf("\nflat load: p99.9 / median of one callback's time, wall clock "
              "and the thread's own CPU, "
              "three runs\n");
  const ImpulseResponseBank *bank = nullptr;
  std::unique_ptr<AudioPluginAudioProcessor> processor;
  for (const int blockSize : {64, 512})
    for (const bool switching : {false, true}) {
      std::printf("%6d %-9s |", blockSize, switching ? "switching" : "settled");
      const double spread =
          leastOfThreeSpread(blockSize, switching, processor, true);
      std::printf(" least of 3 per callback: %.2f (target <= %d)\n", spread,
                  blockSize == 64 ? 3 : 2);
      bank = &processor->getImpulseResponseBank();
    }
  const double ours = convolutionCpuPerAudioSecond<ConvolutionEngine>(*bank);
  const double uniform =
      convolutionCpuPerAudioSecond<UniformConvolutionEngine>(*bank);
  const double zita =
      measureZita(bank->irBankLeft[plateForComparison][timeForComparison],
                  bank->irBankRight[plateForComparison][timeForComparison], 512)
          .cpuPerAudioSecond;
  const double oursConvolvers =
      convolversOnlyCpuPerAudioSecond<ConvolutionEngine>(*bank);
  const double uniformConvolvers =
      convolversOnlyCpuPerAudioSecond<UniformConvolutionEngine>(*bank);
  std::printf("\nconvolution engine (4 convolvers and the tail's alignment "
              "delay line, stereo, IR loaded "
              "and idle),\n"
              "CPU per second of audio:\n"
              "  ours %.4f, uniform reference %.4f, zita (512) %.4f\n"
              "  ours / uniform reference %.2f (target <= 0.5), ours / zita "
              "%.2f (target <= 0.5)\n",
              ours, uniform, zita, ours / uniform, ours / zita);
  std::printf("the 4 convolvers alone (what zita does): ours %.4f, uniform "
              "reference %.4f; ours / uniform %.2f, "
              "ours / zita %.2f\n",
              oursConvolvers, uniformConvolvers,
              oursConvolvers / uniformConvolvers, oursConvolvers / zita);
}

// Microseconds per call of `work`, best of a few runs of `repeats` calls each.
template <typename Work> double microsecondsPerCall(int repeats, Work &&work) {
  double best = 1e9;
  for (int run = 0; run < 5; ++run) {
    const double start = threadCpuSeconds();
    for (int r = 0; r < repeats; ++r)
      work();
    best = std::min(best, (threadCpuSeconds() - start) / repeats);
  }
  return best * 1e6;
}

// Older 512-tap products per block once a load is over and its rebuilds are
// done.
constexpr int settledProducts =
    NonUniformConvolver<ConvolutionEngine::tailPartitions>::shortPartitions - 1;

// One IR switch through a settled engine's tail pair, from the switch until the
// 512-tap products are back to those of a settled convolver: their mean and
// peak count per block (counted, so the same in every run) and the pair's CPU
// per second of audio over that time.
struct LoadFigures {
  double meanProducts = 0.0, cpu = 0.0;
  int64_t peakProducts = 0, settledAfter = -1;
};

LoadFigures measureOneLoad(ConvolutionEngine &engine, const IrSlot &left,
                           const IrSlot &right,
                           const std::vector<float> &input) {
  PlateSwitcher switcher;
  switcher.switchTo(0, 0, left, right);
  LoadFigures figures;
  int64_t productSum = 0, blocksCounted = 0;
  float sinkLeft = 0.0f, sinkRight = 0.0f;
  const double start = threadCpuSeconds();
  for (int n = 0; n < 48000 * 8 && figures.settledAfter < 0; ++n) {
    switcher.runLoadPass(1, engine);
    const float x = input[(size_t)n % input.size()];
    engine.tailLeft.process(&x, &sinkLeft, 1);
    engine.tailRight.process(&x, &sinkRight, 1);
    if (n % 512 == 511) {
      const int active = engine.tailLeft.activeProducts();
      productSum += active;
      figures.peakProducts = std::max<int64_t>(figures.peakProducts, active);
      ++blocksCounted;
      if (!switcher.isLoading() && active <= settledProducts)
        figures.settledAfter = n + 1;
    }
  }
  figures.cpu = (threadCpuSeconds() - start) /
                ((double)figures.settledAfter / sampleRate);
  figures.meanProducts = (double)productSum / (double)blocksCounted;
  return figures;
}

// Three switches in turn between two IRs; the least CPU of the three, on a
// shared machine.
LoadFigures leastOfThreeLoads(ConvolutionEngine &engine,
                              const ImpulseResponseBank &bank,
                              const std::vector<float> &input) {
  LoadFigures least;
  for (int i = 0; i < 3; ++i) {
    const int time = i % 2 == 0 ? 5 : 6;
    const auto figures =
        measureOneLoad(engine, bank.irBankLeft[0][(size_t)time],
                       bank.irBankRight[0][(size_t)time], input);
    if (i == 0 || figures.cpu < least.cpu)
      least = figures;
  }
  return least;
}

// Where the time goes: the convolvers settled, split into head and tail; the
// tail while an IR loads (512-tap corrections for the whole long part); the
// kernels and transforms it is made of.
void printBreakdown(const ImpulseResponseBank &bank) {
  auto engine = settledEngine<ConvolutionEngine>(bank);
  juce::Random random(4);
  constexpr int samples = 48000 * 5;
  std::vector<float> input((size_t)samples);
  for (auto &x : input)
    x = random.nextFloat() - 0.5f;
  volatile float sink = 0.0f;
  auto cpuPerAudioSecond = [&](auto &&perSample) {
    const double start = processCpuSeconds();
    for (int n = 0; n < samples; ++n)
      sink = sink + perSample(input[(size_t)n]);
    return (processCpuSeconds() - start) / (samples / sampleRate);
  };
  const double head = cpuPerAudioSecond([&](float x) {
    return engine->headLeft.processSample(x) +
           engine->headRight.processSample(-x);
  });
  const double tail = cpuPerAudioSecond([&](float x) {
    return engine->tailLeft.processSample(x) +
           engine->tailRight.processSample(-x);
  });

  const double alignment = cpuPerAudioSecond([&](float x) {
    float l = x, r = -x;
    engine->alignTail(&l, &r, 1);
    const StereoSample out{l, r};
    return out.left + out.right;
  });

  auto switcher = std::make_unique<PlateSwitcher>();
  switcher->switchTo(0, 6, bank.irBankLeft[0][6], bank.irBankRight[0][6]);
  const double loading = cpuPerAudioSecond([&](float x) {
    switcher->runLoadPass(1, *engine);
    return engine->tailLeft.processSample(x) +
           engine->tailRight.processSample(-x);
  });

  const auto load = leastOfThreeLoads(*engine, bank, input);
  std::printf("\none load's corrections in a tail convolver: %.1f products of "
              "512 taps per block on average "
              "(%d when settled), %lld at most, settled again %lld samples "
              "after the switch; the tail pair "
              "over that time %.4f (least of 3 loads)\n",
              load.meanProducts, settledProducts, (long long)load.peakProducts,
              (long long)load.settledAfter, load.cpu);

  std::printf("\nbreakdown, CPU per second of audio: head pair (4 partitions "
              "of 512, uniform) %.4f, tail pair "
              "settled %.4f,\n  the tail's alignment delay line %.4f, tail "
              "pair in the first %d s of a load "
              "(corrections for the long partitions) %.4f\n",
              head, tail, alignment, samples / 48000, loading);

  constexpr int spectrumFloats = 1024;
  auto *a = static_cast<float *>(pffft_aligned_malloc(sizeof(float) * 32768));
  auto *b = static_cast<float *>(pffft_aligned_malloc(sizeof(float) * 32768));
  auto *acc = static_cast<float *>(pffft_aligned_malloc(sizeof(float) * 32768));
  auto *scratch =
      static_cast<float *>(pffft_aligned_malloc(sizeof(float) * 32768));
  for (int i = 0; i < 32768; ++i) {
    a[i] = random.nextFloat();
    b[i] = random.nextFloat();
    acc[i] = 0.0f;
  }
  PFFFT_Setup *setup1024 = pffft_new_setup(spectrumFloats, PFFFT_REAL);
  const double pffftMac = microsecondsPerCall(
      20000, [&] { pffft_zconvolve_accumulate(setup1024, a, b, acc, 0.5f); });
  const double sseMac = microsecondsPerCall(20000, [&] {
    SpectrumKernels::multiplyAccumulateSse(a, b, acc, 0, spectrumFloats, 0.5f);
  });
  const double avxMac =
      SpectrumKernels::cpuHasAvx2()
          ? microsecondsPerCall(20000,
                                [&] {
                                  SpectrumKernels::multiplyAccumulateAvx2(
                                      a, b, acc, 0, spectrumFloats, 0.5f);
                                })
          : 0.0;
  std::printf("  one 1024-point spectral multiply-accumulate: PFFFT's %.3f us, "
              "SSE %.3f us, AVX2/FMA %.3f us "
              "(in use: %s)\n",
              pffftMac, sseMac, avxMac,
              SpectrumKernels::activeKind() == SpectrumKernels::Kind::avx2
                  ? "AVX2"
                  : "SSE");
  std::printf("  one real transform:");
  for (const int size : {1024, 8192, 32768}) {
    PFFFT_Setup *setup = pffft_new_setup(size, PFFFT_REAL);
    std::printf(" %d points %.2f us;", size, microsecondsPerCall(200, [&] {
                  pffft_transform(setup, a, a, scratch, PFFFT_FORWARD);
                }));
    pffft_destroy_setup(setup);
  }
  std::printf("\n  a switch copies nothing at once: each partition load copies "
              "its 2 x 512 taps%s\n",
              sink == 12345.0f ? " " : "");
  pffft_destroy_setup(setup1024);
  for (auto *p : {a, b, acc, scratch})
    pffft_aligned_free(p);
}

// Writing every sample of the bank once.
double bankCopySeconds(const ImpulseResponseBank &bank) {
  const size_t slots =
      (size_t)ImpulseResponseBank::numPlates * ImpulseResponseBank::numTimes;
  std::vector<IrSlot> copy(2 * slots);
  double best = 1e9;
  for (int repeat = 0; repeat < 5; ++repeat) {
    const double start = wallSeconds();
    size_t i = 0;
    for (const auto *table : {&bank.irBankLeft, &bank.irBankRight})
      for (size_t plate = 0; plate < ImpulseResponseBank::numPlates; ++plate)
        for (size_t time = 0; time < ImpulseResponseBank::numTimes; ++time)
          std::memcpy(copy[i++].data(), (*table)[plate][time].data(),
                      sizeof(IrSlot));
    best = std::min(best, wallSeconds() - start);
  }
  return best;
}
// The floor of a first prepareToPlay: decoding and resampling the 35 files once
// each, with the bank's own decoder, into two buffers of this function's own
// that are already allocated and touched, without writing the bank.
double decodeAndResampleSeconds(double rate) {
  const auto &table = AudioPluginAudioProcessor::embeddedImpulseResponses();
  auto decoder = std::make_unique<ImpulseResponseBank>();
  std::vector<float> left((size_t)irSlotLength, 1.0f),
      right((size_t)irSlotLength, 1.0f);
  double best = 1e9;
  for (int repeat = 0; repeat < 3; ++repeat) {
    const double start = wallSeconds();
    for (const auto &row : table)
      for (const auto &resource : row)
        decoder->decodeAndResample(resource.data, (size_t)resource.size, rate,
                                   left.data(), right.data(), irSlotLength, 0);
    best = std::min(best, wallSeconds() - start);
  }
  return best;
}

// The same floor as a first prepareToPlay meets it: one pass in a fresh process
// that has not yet read the embedded files, so the first reads of the catalogue
// count on both sides of the ratio. (A child forked after this process read
// them inherits the pages: then both sides are warm.) Returns a negative value
// if it cannot fork.
double coldDecodeAndResampleSeconds(double rate) {
  int channel[2];
  if (pipe(channel) != 0)
    return -1.0;
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const auto &table = AudioPluginAudioProcessor::embeddedImpulseResponses();
    auto decoder = std::make_unique<ImpulseResponseBank>();
    std::vector<float> left((size_t)irSlotLength, 1.0f),
        right((size_t)irSlotLength, 1.0f);
    const double start = wallSeconds();
    for (const auto &row : table)
      for (const auto &resource : row)
        decoder->decodeAndResample(resource.data, (size_t)resource.size, rate,
                                   left.data(), right.data(), irSlotLength, 0);
    const double seconds = wallSeconds() - start;
    [[maybe_unused]] const auto written =
        write(channel[1], &seconds, sizeof(seconds));
    _exit(0);
  }
  close(channel[1]);
  double seconds = -1.0;
  if (child < 0 ||
      read(channel[0], &seconds, sizeof(seconds)) != (ssize_t)sizeof(seconds))
    seconds = -1.0;
  close(channel[0]);
  if (child > 0)
    waitpid(child, nullptr, 0);
  return seconds;
}

double timedPrepare(AudioPluginAudioProcessor &processor, double rate) {
  const double start = wallSeconds();
  processor.setRateAndBufferSizeDetails(rate, 512);
  processor.prepareToPlay(rate, 512);
  return wallSeconds() - start;
}

void printPrepareFigures() {
  const double coldFloor = coldDecodeAndResampleSeconds(sampleRate);
  auto processor = std::make_unique<AudioPluginAudioProcessor>();
  const double first = timedPrepare(*processor, sampleRate);
  const double again = timedPrepare(*processor, sampleRate);
  const double at44 = timedPrepare(*processor, 44100.0);
  const double rateChange = timedPrepare(*processor, sampleRate);
  const double floor = decodeAndResampleSeconds(sampleRate);
  const double copySeconds =
      bankCopySeconds(processor->getImpulseResponseBank());
  std::printf("\nprepareToPlay at 48 kHz: first %.1f ms (target <= 100), again "
              "at the same rate %.3f ms, back from "
              "44.1 kHz %.1f ms\n",
              first * 1e3, again * 1e3, rateChange * 1e3);
  std::printf("  floor (decode + resample the 35 files, best of 3): %.1f ms; "
              "first / floor %.2f, back from 44.1 / "
              "floor %.2f (target <= 2), again / floor %.4f\n",
              floor * 1e3, first / floor, rateChange / floor, again / floor);
  std::printf("  cold floor (the same pass in a fresh process, first reads of "
              "the embedded files "
              "included): %.1f ms; "
              "first / cold floor %.2f (target <= 2)\n",
              coldFloor * 1e3, first / coldFloor);
  std::printf("  copying the 94 MiB bank once: %.1f ms; the first prepare at "
              "44.1 kHz (band-limited resampling of "
              "every file) %.1f ms\n",
              copySeconds * 1e3, at44 * 1e3);
}

// The mean thread CPU time of a callback by its position within two periods
// (16,384 samples) of the tail's long partitions, settled: shows which
// scheduled piece of work lands where. For 64-sample callbacks, the median
// position and the slowest sixteen; for 512, every position.
void printCallbackTimesByPhase(int blockSize) {
  constexpr int period = 16384;
  auto processor = preparedProcessor(blockSize);
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  juce::Random random(1);
  const int warmUp = (samplesPerLoad + settleSamples) / blockSize;
  for (int b = 0; b < warmUp; ++b) {
    fillNoise(buffer, random);
    processor->processBlock(buffer, midi);
  }
  std::vector<double> sum(period / blockSize, 0.0),
      worst(period / blockSize, 0.0);
  const int blocks = 48000 * 20 / blockSize;
  int phase = (warmUp * blockSize) % period / blockSize;
  for (int b = 0; b < blocks; ++b, phase = (phase + 1) % (period / blockSize)) {
    fillNoise(buffer, random);
    const double start = threadCpuSeconds();
    processor->processBlock(buffer, midi);
    const double t = threadCpuSeconds() - start;
    sum[(size_t)phase] += t;
    worst[(size_t)phase] = std::max(worst[(size_t)phase], t);
  }
  std::vector<std::pair<double, int>> byPhase;
  for (size_t i = 0; i < sum.size(); ++i)
    byPhase.push_back(
        {sum[i] / (blocks / (double)sum.size()), (int)i * blockSize});
  auto inOrder = byPhase;
  std::sort(byPhase.begin(), byPhase.end());
  std::printf("%d-sample callbacks by position in the period, mean thread CPU: "
              "median %.1f us;",
              blockSize, byPhase[byPhase.size() / 2].first * 1e6);
  if (blockSize >= 512) {
    for (const auto &p : inOrder)
      std::printf(" %d: %.1f", p.second, p.first * 1e6);
    std::printf("\n");
    return;
  }
  std::printf(" slowest:");
  for (size_t i = 0; i < 16; ++i) {
    const auto &p = byPhase[byPhase.size() - 1 - i];
    std::printf(" %d (%d in its 512) %.1f us, worst %.1f;", p.second,
                p.second % 512, p.first * 1e6,
                worst[(size_t)(p.second / blockSize)] * 1e6);
  }
  std::printf("\n");
}
} // namespace

// CPU per second of audio of the whole processor, settled (the IR loaded and
// the long partitions rebuilt), at 48, 96 and 192 kHz, on noise and on silence
// after noise: the wet chain runs at the rate the IRs are held at, so the
// higher rates should cost little more than 48 kHz, and silence (decaying
// states flushed to zero) no more than noise.
void printRateFigures() {
  std::printf("\nwhole processor by host rate, settled, 512-sample blocks, "
              "default parameters; CPU per second of "
              "audio\n%8s | %10s %10s | %12s %12s\n",
              "rate", "noise", "silence", "noise/48k", "silence/noise");
  double reference = 0.0;
  for (const double rate : {48000.0, 96000.0, 192000.0}) {
    constexpr int blockSize = 512;
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    processor->setRateAndBufferSizeDetails(rate, blockSize);
    processor->prepareToPlay(rate, blockSize);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    juce::Random random(7);
    auto cpuPerAudioSecond = [&](double seconds, bool noise) {
      const int blocks = (int)(seconds * rate) / blockSize;
      const double start = processCpuSeconds();
      for (int b = 0; b < blocks; ++b) {
        if (noise)
          fillNoise(buffer, random);
        else
          buffer.clear();
        processor->processBlock(buffer, midi);
      }
      return (processCpuSeconds() - start) /
             ((double)blocks * blockSize / rate);
    };
    cpuPerAudioSecond(6.0, true); // the load and the rebuild after it
    const double noise = cpuPerAudioSecond(20.0, true);
    cpuPerAudioSecond(10.0, false); // the tail dies away
    const double silence = cpuPerAudioSecond(20.0, false);
    if (reference == 0.0)
      reference = noise;
    std::printf("%8.0f | %10.4f %10.4f | %12.2f %12.2f\n", rate, noise, silence,
                noise / reference, silence / noise);
  }
}

// The octave-band T30 and energy of one plate and time at every rate hosts run
// at, against 48 kHz: what a user hears of the plate should not change with the
// session's rate.
void printRateAcoustics() {
  constexpr int plate = 2, time = 1; // EMT 2 sec
  std::printf("\nEMT 2 sec, octave-band T30 (s) and energy (dB, normalised to "
              "the rate) by host rate\n%8s",
              "rate");
  for (const double centre : ReverbMeasures::octaveCentres)
    std::printf(" | %5.0f Hz T30   dB", centre);
  std::printf("\n");
  for (const double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0,
                            96000.0, 176400.0, 192000.0}) {
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    processor->setRateAndBufferSizeDetails(rate, 512);
    processor->prepareToPlay(rate, 512);
    const auto bands =
        SessionDrive::measurePlate(*processor, rate, plate, time, 3.0);
    std::printf("%8.0f", rate);
    for (const auto &band : bands)
      std::printf(" | %12.3f %5.2f", band.t30Seconds, band.energyDb);
    std::printf("\n");
  }
}

// What the whole plug-in costs, as users meet it, against its parts and a peer:
// CPU per second of stereo audio in blocks of 512, as a percentage of one core,
// for the processor called directly, the built VST3 module loaded through the
// framework's hosting (a child process of corvane_instance_bench), the engine's
// front object alone, the per-sample chain the block-wise one replaced (the
// tests' reference), the four convolvers alone and zita-convolver on the same
// IR pair. At default and busy settings, settled and while an IR loads, at 48
// and 96 kHz; then the callback's spread.
namespace CpuFigures {
struct Setting {
  const char *name;
  std::vector<std::pair<juce::String, float>>
      plain; // parameter ID and plain value
};

const Setting settings[] = {
    {"default", {}},
    {"busy",
     {{ParameterIds::drive, 50.0f},
      {ParameterIds::modulate, 1.0f},
      {ParameterIds::lowpass, 6000.0f},
      {ParameterIds::highpass, 150.0f},
      {ParameterIds::width, 1.5f},
      {ParameterIds::preDelay, 100.0f}}},
};

int engineFactor(double rate) {
  return rate > 160000.0 ? 4 : (rate > 80000.0 ? 2 : 1);
}

// Runs blocks of noise through `process`; `switchTime` is called at the start
// of every load's blocks. Warm-up as in the module's measurement: the first
// load, then for "settled" also the rebuild behind it. The figure is the least
// of five runs of two loads' length each: what the code costs, without what
// other work on the machine took from it.
constexpr int cpuRuns = 5;

double cpuPercent(double rate, bool loading, int blockSize,
                  const std::function<void(float *, float *, int)> &process,
                  const std::function<void(bool)> &switchTime) {
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::Random random(1);
  const int blocksPerLoad = samplesPerLoad * engineFactor(rate) / blockSize + 1;
  int loadsStarted = 0;
  auto runBlocks = [&](int blocks, bool switching) {
    for (int b = 0; b < blocks; ++b) {
      if (switching && b % blocksPerLoad == 0)
        switchTime(loadsStarted++ % 2 == 0);
      fillNoise(buffer, random);
      process(buffer.getWritePointer(0), buffer.getWritePointer(1), blockSize);
    }
  };
  runBlocks(blocksPerLoad + (loading ? 0 : (int)(rate * 6) / blockSize), false);
  const int measured = blocksPerLoad * 2;
  double least = 1e9;
  for (int run = 0; run < cpuRuns; ++run) {
    const double start = processCpuSeconds();
    runBlocks(measured, loading);
    least = std::min(least, processCpuSeconds() - start);
  }
  return least / ((double)measured * blockSize / rate) * 100.0;
}

double processorPercent(double rate, const Setting &setting, bool loading,
                        int blockSize = 512) {
  auto processor = std::make_unique<AudioPluginAudioProcessor>();
  for (const auto &[id, value] : setting.plain)
    setParameter(*processor, id, value);
  processor->setRateAndBufferSizeDetails(rate, blockSize);
  processor->prepareToPlay(rate, blockSize);
  juce::AudioBuffer<float> buffer(2, blockSize);
  juce::MidiBuffer midi;
  return cpuPercent(
      rate, loading, blockSize,
      [&](float *left, float *right, int n) {
        buffer.copyFrom(0, 0, left, n);
        buffer.copyFrom(1, 0, right, n);
        processor->processBlock(buffer, midi);
      },
      [&](bool up) {
        setParameter(*processor, ParameterIds::time, up ? 3.0f : 2.0f);
      });
}

template <typename Reverb>
double reverbPercent(double rate, const Setting &setting, bool loading) {
  PlateReverb::Parameters parameters;
  for (const auto &[id, value] : setting.plain) {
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
    reverb->prepare({rate, 512},
                    AudioPluginAudioProcessor::embeddedImpulseResponses());
  else
    reverb->prepare(rate,
                    AudioPluginAudioProcessor::embeddedImpulseResponses());
  parameters.time = 2.0f;
  return cpuPercent(
      rate, loading, 512,
      [&](float *left, float *right, int n) {
        reverb->setParameters(parameters);
        reverb->process(left, right, n);
      },
      [&](bool up) { parameters.time = up ? 3.0f : 2.0f; });
}

// The same through the built VST3 module, in a process of its own.
double modulePercent(double rate, const Setting &setting, bool loading) {
  AudioPluginAudioProcessor names;
  juce::String command = juce::String(CORVANE_INSTANCE_BENCH).quoted() +
                         " --cpu " + juce::String(rate) +
                         (loading ? " loading" : " settled");
  for (const auto &[id, value] : setting.plain)
    for (auto *parameter : names.getParameters())
      if (auto *ranged = dynamic_cast<juce::RangedAudioParameter *>(parameter))
        if (ranged->getParameterID() == id)
          command << " "
                  << (id + "=" + juce::String(ranged->convertTo0to1(value)))
                         .quoted();
  FILE *child = popen(command.toRawUTF8(), "r");
  if (child == nullptr)
    return 0.0;
  double cpu = 0.0;
  if (std::fscanf(child, "%lf", &cpu) != 1)
    cpu = 0.0;
  pclose(child);
  return cpu * 100.0;
}

// The four convolvers alone, settled, in stretches of 64 samples as the engine
// runs them; the least of five runs, in % of one core.
double convolversPercent(const ImpulseResponseBank &bank) {
  auto engine = settledEngine<ConvolutionEngine>(bank);
  constexpr int stretch = 64;
  alignas(32) float left[stretch], right[stretch], out[4][stretch];
  juce::Random random(5);
  volatile float sink = 0.0f;
  constexpr int stretches = 48000 * 4 / stretch;
  double least = 1e9;
  for (int run = 0; run < cpuRuns; ++run) {
    const double start = processCpuSeconds();
    for (int s = 0; s < stretches; ++s) {
      for (int n = 0; n < stretch; ++n) {
        left[n] = random.nextFloat() - 0.5f;
        right[n] = -left[n];
      }
      engine->convolve(left, right, stretch, out[0], out[1], out[2], out[3]);
      sink = sink + out[0][0] + out[3][stretch - 1];
    }
    least = std::min(least, processCpuSeconds() - start);
  }
  return least / (stretches * stretch / sampleRate) * 100.0;
}

// The table is measured in three passes and each cell keeps its least: the five
// runs of one cell follow each other within a fraction of a second, so a burst
// of other work on a shared machine can cover them all, but hardly the same
// cell in three passes some seconds apart.
constexpr int tablePasses = 3;

void print() {
  auto processor = preparedProcessor(512);
  const auto &bank = processor->getImpulseResponseBank();
  double convolvers = 1e9, zita = 1e9;
  struct Cell {
    double whole = 1e9, module = 1e9, engine = 1e9, perSample = 1e9;
  };
  std::vector<Cell> cells(8);
  for (int pass = 0; pass < tablePasses; ++pass) {
    convolvers = std::min(convolvers, convolversPercent(bank));
    zita = std::min(
        zita, measureZita(
                  bank.irBankLeft[plateForComparison][timeForComparison],
                  bank.irBankRight[plateForComparison][timeForComparison], 512)
                      .cpuPerAudioSecond *
                  100.0);
    size_t i = 0;
    for (const double rate : {48000.0, 96000.0})
      for (const auto &setting : settings)
        for (const bool loading : {false, true}) {
          Cell &cell = cells[i++];
          cell.whole =
              std::min(cell.whole, processorPercent(rate, setting, loading));
          cell.module =
              std::min(cell.module, modulePercent(rate, setting, loading));
          cell.engine = std::min(
              cell.engine, reverbPercent<PlateReverb>(rate, setting, loading));
          cell.perSample =
              std::min(cell.perSample,
                       reverbPercent<PerSampleReverb>(rate, setting, loading));
        }
  }
  processor.reset();
  std::printf(
      "CPU per second of stereo audio, %% of one core, blocks of 512 (target "
      "for the whole plug-in: "
      "<= 0.6 settled, <= 0.9 loading); each figure the least of %d passes\n",
      tablePasses);
  std::printf("convolvers alone (settled, 48 kHz) %.3f; zita-convolver (same "
              "IR pair, 48 kHz) %.3f\n\n",
              convolvers, zita);
  std::printf("%6s %-8s %-8s | %9s %9s %9s %11s | %9s %9s %9s\n", "rate",
              "setting", "phase", "processor", "VST3", "engine", "per-sample",
              "proc/zita", "proc/conv", "VST3/proc");
  size_t i = 0;
  for (const double rate : {48000.0, 96000.0})
    for (const auto &setting : settings)
      for (const bool loading : {false, true}) {
        const Cell &cell = cells[i++];
        std::printf(
            "%6.0f %-8s %-8s | %9.3f %9.3f %9.3f %11.3f | %9.2f %9.2f %9.2f\n",
            rate, setting.name, loading ? "loading" : "settled", cell.whole,
            cell.module, cell.engine, cell.perSample, cell.whole / zita,
            cell.whole / convolvers, cell.module / cell.whole);
      }

  std::printf("\ncallback spread of the whole processor at 48 kHz, default "
              "settings: p99.9 / median of one "
              "callback's thread CPU time, the least of three runs per "
              "callback (targets: <= 2.5 at 64, "
              "<= 1.5 at 512)\n");
  for (const int blockSize : {64, 512})
    for (const bool loading : {false, true}) {
      std::unique_ptr<AudioPluginAudioProcessor> kept;
      std::printf("  blocks of %4d, %-8s %.2f\n", blockSize,
                  loading ? "loading" : "settled",
                  leastOfThreeSpread(blockSize, loading, kept, false));
    }
}
} // namespace CpuFigures

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--construct") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    std::vector<std::unique_ptr<ConvolutionEngine>> engines;
    std::vector<std::unique_ptr<PlateSwitcher>> switchers;
    for (int i = 0; i < 4; ++i) {
      const double start = wallSeconds();
      engines.push_back(std::make_unique<ConvolutionEngine>());
      const double built = wallSeconds();
      switchers.push_back(std::make_unique<PlateSwitcher>());
      std::printf("engine %.1f ms, switcher %.1f ms\n", (built - start) * 1e3,
                  (wallSeconds() - built) * 1e3);
    }
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> kept;
    for (int i = 0; i < 8; ++i) {
      const double start = wallSeconds();
      kept.push_back(std::make_unique<AudioPluginAudioProcessor>());
      const double built = wallSeconds();
      kept.back()->prepareToPlay(48000.0, 512);
      std::printf("processor %d: construction %.1f ms, prepare %.1f ms\n",
                  i + 1, (built - start) * 1e3, (wallSeconds() - built) * 1e3);
    }
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--cpu") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    CpuFigures::print();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--rates") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    printRateFigures();
    printRateAcoustics();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--phases") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    printCallbackTimesByPhase(64);
    printCallbackTimesByPhase(512);
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--flat") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    printFlatLoadFigures();
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--breakdown") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    printBreakdown(preparedProcessor(512)->getImpulseResponseBank());
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "--prepare") == 0) {
    juce::ScopedJuceInitialiser_GUI juce;
    printPrepareFigures();
    return 0;
  }
  juce::ScopedJuceInitialiser_GUI juce;
  std::printf("Corvane engine benchmark: 48 kHz stereo, default parameters; "
              "first table: an IR load running in "
              "every block\n");
  std::printf("CPU = process CPU seconds per second of audio (all threads); "
              "worst/mean = wall time of the\n");
  std::printf("slowest block over the mean block. zita-convolver: same IR pair "
              "(EMT 2.5 sec), convolution\n");
  std::printf("only, synchronous mode, IR loaded before the run.\n\n");
  std::printf("%6s | %10s %10s | %10s %10s | %12s %12s\n", "block", "CPU",
              "worst/mean", "zita CPU", "worst/mean", "CPU ratio",
              "worst ratio");

  std::unique_ptr<AudioPluginAudioProcessor> lastProcessor;
  for (const int blockSize : {64, 256, 1024}) {
    auto processor = preparedProcessor(blockSize);
    const auto ours = measureProcessor(*processor, blockSize);
    const auto &bank = processor->getImpulseResponseBank();
    const auto zita = measureZita(
        bank.irBankLeft[plateForComparison][timeForComparison],
        bank.irBankRight[plateForComparison][timeForComparison], blockSize);
    std::printf("%6d | %10.4f %10.1f | %10.4f %10.1f | %12.2f %12.2f\n",
                blockSize, ours.cpuPerAudioSecond, ours.worstOverMean,
                zita.cpuPerAudioSecond, zita.worstOverMean,
                ours.cpuPerAudioSecond / zita.cpuPerAudioSecond,
                ours.worstOverMean / zita.worstOverMean);
    lastProcessor = std::move(processor);
  }

  printBreakdown(lastProcessor->getImpulseResponseBank());
  lastProcessor.reset();
  printFlatLoadFigures();
  printPrepareFigures();
  printRateFigures();
  return 0;
}
