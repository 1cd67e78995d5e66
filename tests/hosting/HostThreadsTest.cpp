#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <iostream>
#include <thread>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "StackAttribution.h"
#include "support/RealtimeGuard.h"

// The built modules on a host's threads: audio on its own thread while the host automates every
// parameter from the message thread and from a second thread, and the audio thread's contract
// (no allocation, no lock) checked across the module boundary.
namespace
{
using BuiltModules::Format;

class ModuleOnHostThreads : public ::testing::TestWithParam<Format>
{
};

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltModules::nameOf(info.param);
}
} // namespace

TEST_P(ModuleOnHostThreads, RandomAutomationFromTheHostAndASecondThreadWhileProcessing)
{
    auto instance = BuiltModules::load(GetParam(), 48000.0, 256);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, 256);

    int statesTaken = 0;
    const auto run = HostDrive::processWhileOthersAct(
        *instance, 3000, 256, 300,
        [&](juce::Random& random)
        {
            HostDrive::automateOneParameter(*instance, random, true);
            if (random.nextInt(20) == 0) // hosts save the project while it plays
            {
                juce::MemoryBlock state;
                instance->getStateInformation(state);
                statesTaken += state.getSize() > 0 ? 1 : 0;
            }
        },
        [&](juce::Random& random) { HostDrive::automateOneParameter(*instance, random, false); });

    EXPECT_GE(run.blocksProcessed, 3000);
    EXPECT_EQ(run.badSamples, 0);
    EXPECT_GT(statesTaken, 0);
    instance->releaseResources();
}

// The format wrappers of the framework take the processor's callback lock around every block, and
// in this version also allocate per block (VST3: its channel remapping; LV2: its run()). Those are
// the framework's; what this test holds to zero is every allocation, free and lock made while the
// plug-in's own processing is on the stack.
TEST_P(ModuleOnHostThreads, PluginsProcessingAllocatesAndLocksNothingThroughTheModule)
{
    if (!RealtimeGuard::isActive())
        GTEST_SKIP() << "the allocation hooks are off in sanitizer builds";

    auto instance = BuiltModules::load(GetParam(), 48000.0, HostDrive::largestMixedBlock);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, HostDrive::largestMixedBlock);
    juce::Random random(23);
    ASSERT_EQ(HostDrive::processMixedBlocks(*instance, HostDrive::Signal::noise, 40, random), 0);

    // A plate and time change just before: the new impulse response loads while the guard watches.
    BuiltModules::parameterNamed(*instance, "Plate")->setValueNotifyingHost(1.0f);
    BuiltModules::parameterNamed(*instance, "Time")->setValueNotifyingHost(1.0f);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);

    RealtimeGuard::Counts counts;
    std::vector<RealtimeGuard::Stack> stacks;
    int bad = -1;
    std::thread audio(
        [&]
        {
            juce::Random threadRandom(29);
            HostDrive::MixedBlocks blocks;
            {
                RealtimeGuard guard(true);
                bad = blocks.process(*instance, HostDrive::Signal::noise, 400, threadRandom);
                counts = guard.counts();
                stacks = guard.recordedStacks();
            }
        });
    audio.join();
    EXPECT_EQ(bad, 0);

    const std::string pluginProcessing = "AudioPluginAudioProcessor::processBlock";
    const std::string wrapper =
        GetParam() == Format::vst3 ? "JuceVST3Component::process" : "LV2PluginInstance::run";
    bool wrapperNamed = false;
    std::string wrapperEvents;
    for (const auto& stack : stacks)
    {
        const auto names = StackAttribution::functionNames(stack);
        EXPECT_FALSE(StackAttribution::anyFrameStartsWith(names, pluginProcessing))
            << "the plug-in's processing: " << StackAttribution::describe(stack, names);
        if (StackAttribution::anyFrameContains(names, wrapper))
        {
            wrapperNamed = true;
            wrapperEvents += StackAttribution::describe(stack, names);
        }
    }
    // Without names the check above could not fail: the wrapper's own events must be nameable.
    if (!counts.none())
        EXPECT_TRUE(wrapperNamed) << "no frame named " << wrapper << ": are the module's symbols stripped?";
    std::cout << BuiltModules::nameOf(GetParam()) << " wrapper, 400 blocks: " << counts.allocations
              << " allocations, " << counts.deallocations << " frees, " << counts.locks << " locks\n"
              << wrapperEvents;
}

INSTANTIATE_TEST_SUITE_P(BothFormats, ModuleOnHostThreads, ::testing::Values(Format::vst3, Format::lv2),
                         formatName);
