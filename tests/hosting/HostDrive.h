#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <dlfcn.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>

#if !JUCE_MODAL_LOOPS_PERMITTED
namespace juce
{
// The framework's own step of its message loop; programs built with the plug-in's settings have
// no modal loops to run it for them.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce
#endif

// What a host does to a plug-in, written against juce::AudioProcessor only, so the same drives run
// on a module loaded through the framework's hosting and on the processor built into a test
// program (the sanitizer builds).
namespace HostDrive
{
enum class Signal
{
    noise,
    silence,
    fullScaleSquare
};

inline float sampleOf(Signal signal, juce::Random& random, int n)
{
    switch (signal)
    {
    case Signal::noise:
        return random.nextFloat() * 2.0f - 1.0f;
    case Signal::silence:
        return 0.0f;
    case Signal::fullScaleSquare:
        return (n / 50) % 2 == 0 ? 1.0f : -1.0f;
    }
    return 0.0f;
}

inline void fill(juce::AudioBuffer<float>& buffer, int numSamples, Signal signal, juce::Random& random,
                 int position)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < numSamples; ++n)
            buffer.setSample(c, n, sampleOf(signal, random, position + n));
}

// Output samples that are NaN, infinite or subnormal.
inline int countBadSamples(const juce::AudioBuffer<float>& buffer, int numSamples)
{
    int bad = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < numSamples; ++n)
        {
            const float value = buffer.getSample(c, n);
            if (!std::isfinite(value) || std::fpclassify(value) == FP_SUBNORMAL)
                ++bad;
        }
    return bad;
}

// Hosts change the block size from call to call around loop points and automation.
inline constexpr int mixedBlockSizes[] = {1, 64, 250, 512, 1024, 4096, 7, 512, 64, 1};
inline constexpr int largestMixedBlock = 4096;

// Runs host blocks of a signal through a processor in the mixed sizes. The buffer is allocated
// here, once, so processing allocates nothing on the caller's side. The processor must be prepared
// for largestMixedBlock.
class MixedBlocks
{
  public:
    // Returns the number of bad output samples in `blocks` blocks.
    int process(juce::AudioProcessor& processor, Signal signal, int blocks, juce::Random& random)
    {
        int bad = 0;
        for (int block = 0; block < blocks; ++block)
        {
            const int size = mixedBlockSizes[block % (int)std::size(mixedBlockSizes)];
            fill(buffer, size, signal, random, position);
            juce::AudioBuffer<float> view(buffer.getArrayOfWritePointers(), 2, size);
            processor.processBlock(view, midi);
            bad += countBadSamples(view, size);
            position += size;
        }
        return bad;
    }

  private:
    juce::AudioBuffer<float> buffer{2, largestMixedBlock};
    juce::MidiBuffer midi;
    int position = 0;
};

inline int processMixedBlocks(juce::AudioProcessor& processor, Signal signal, int blocks,
                              juce::Random& random)
{
    MixedBlocks runner;
    return runner.process(processor, signal, blocks, random);
}

inline bool haveDisplay()
{
    return juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isNotEmpty();
}

// A bare virtual display has no window manager; the framework asks it for window-manager atoms
// anyway, and Xlib's default error handler would end the process. Hosts install their own.
inline void tolerateXErrors()
{
    using Handler = int (*)(void*, void*);
    using SetHandler = Handler (*)(Handler);
    if (void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL))
        if (auto setHandler = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetErrorHandler")))
            setHandler([](void*, void*) { return 0; });
}

// Lets the message thread deliver what is queued: timers, asynchronous updates, repaints.
inline void pumpMessages()
{
#if JUCE_MODAL_LOOPS_PERMITTED
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
#else
    for (int message = 0; message < 64 && juce::dispatchNextMessageOnSystemQueue(true); ++message)
    {
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
#endif
}

// A chunk as the plug-in writes it, made from a preset file: the same parameter tree under the
// state's root, in the framework's binary XML container.
inline juce::MemoryBlock chunkFromPresetFile(const juce::File& preset)
{
    juce::MemoryBlock chunk;
    if (auto xml = juce::parseXML(preset))
    {
        xml->setTagName("op");
        xml->setAttribute("presetName", preset.getFileNameWithoutExtension());
        juce::AudioProcessor::copyXmlToBinary(*xml, chunk);
    }
    return chunk;
}

// Random automation of every parameter the host sees, the host's own bypass included.
inline void automateOneParameter(juce::AudioProcessor& processor, juce::Random& random, bool notifyHost)
{
    const auto& parameters = processor.getParameters();
    if (parameters.isEmpty())
        return;
    auto* parameter = parameters[random.nextInt(parameters.size())];
    const float value = random.nextFloat();
    if (notifyHost)
        parameter->setValueNotifyingHost(value);
    else
        parameter->setValue(value);
}

// A host's audio thread: blocks of noise through the processor until `stop` is set; `afterBlock`,
// if any, sees each block as it came out.
inline std::thread playNoiseUntil(std::atomic<bool>& stop, juce::AudioProcessor& processor, int blockSize,
                                  int seed,
                                  std::function<void(const juce::AudioBuffer<float>&)> afterBlock = {})
{
    return std::thread(
        [&stop, &processor, blockSize, seed, afterBlock = std::move(afterBlock)]
        {
            juce::AudioBuffer<float> buffer(2, blockSize);
            juce::MidiBuffer midi;
            juce::Random random(seed);
            while (!stop)
            {
                fill(buffer, blockSize, Signal::noise, random, 0);
                processor.processBlock(buffer, midi);
                if (afterBlock)
                    afterBlock(buffer);
            }
        });
}

struct ConcurrentRun
{
    int blocksProcessed = 0;
    int badSamples = 0;
    int messageThreadSteps = 0;
    int otherThreadSteps = 0;
};

// The plug-in's real life in a host: the audio thread processes blocks of noise while the calling
// (message) thread and a second thread act on it, until each has done its share: at least
// `minimumBlocks` blocks and `minimumSteps` steps of each actor. The message loop runs between the
// message thread's steps so the framework's asynchronous updates happen too.
inline ConcurrentRun processWhileOthersAct(juce::AudioProcessor& processor, int minimumBlocks, int blockSize,
                                           int minimumSteps,
                                           const std::function<void(juce::Random&)>& messageThreadStep,
                                           const std::function<void(juce::Random&)>& otherThreadStep)
{
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0};
    std::atomic<int> otherSteps{0};
    int badSamples = 0;

    std::thread audio = playNoiseUntil(stop, processor, blockSize, 5,
                                       [&](const juce::AudioBuffer<float>& buffer)
                                       {
                                           badSamples += countBadSamples(buffer, blockSize);
                                           ++blocks;
                                       });
    std::thread other(
        [&]
        {
            juce::Random random(7);
            while (!stop)
            {
                otherThreadStep(random);
                ++otherSteps;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });

    ConcurrentRun run;
    juce::Random random(3);
    while (run.messageThreadSteps < minimumSteps || otherSteps < minimumSteps || blocks < minimumBlocks)
    {
        messageThreadStep(random);
        ++run.messageThreadSteps;
        pumpMessages();
    }
    stop = true;
    audio.join();
    other.join();
    run.blocksProcessed = blocks;
    run.otherThreadSteps = otherSteps;
    run.badSamples = badSamples;
    return run;
}
} // namespace HostDrive
