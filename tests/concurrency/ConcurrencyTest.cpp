#include <gtest/gtest.h>

#include "HostDrive.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"
#include "SharedImpulseResponses.h"

#include <atomic>
#include <thread>
#include <vector>

// The processor on a host's threads: audio on its own thread while the message thread and a second
// thread automate every parameter, save and restore state (factory presets and damaged chunks
// included) and open and close the editor. Built into this program, so the sanitizer builds check
// the plug-in's side of every access for races and memory errors.
namespace
{
constexpr int blockSize = 256;

std::unique_ptr<AudioPluginAudioProcessor> preparedProcessor()
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
    processor->prepareToPlay(48000.0, blockSize);
    return processor;
}

juce::MemoryBlock stateOf(juce::AudioProcessor& processor)
{
    juce::MemoryBlock state;
    processor.getStateInformation(state);
    return state;
}

// Chunks a damaged or hostile project file could hand over: cut short, overwritten, lying about
// their length, or not the plug-in's at all.
juce::MemoryBlock damagedChunk(const juce::MemoryBlock& good, juce::Random& random)
{
    juce::MemoryBlock damaged(good);
    switch (random.nextInt(4))
    {
    case 0:
        damaged.setSize((size_t)random.nextInt((int)good.getSize()));
        break;
    case 1:
        for (int i = 0; i < 16; ++i)
            damaged[(size_t)random.nextInt((int)damaged.getSize())] = (char)random.nextInt(256);
        break;
    case 2:
        if (damaged.getSize() > 8)
            *reinterpret_cast<juce::uint32*>(static_cast<char*>(damaged.getData()) + 4) = 0x7fffffffu;
        break;
    default:
        damaged.setSize(64 + (size_t)random.nextInt(512));
        for (size_t i = 0; i < damaged.getSize(); ++i)
            damaged[i] = (char)random.nextInt(256);
        break;
    }
    return damaged;
}

// The processor plays on the audio thread while the message thread takes `messageThreadStep` and a
// second thread automates every parameter without telling the host, until the audio thread has
// processed `minimumBlocks` blocks and each of the others has taken `minimumSteps` steps. Every
// block must come out finite and normal.
void processWhileAutomatedFromASecondThread(juce::AudioProcessor& processor, int minimumBlocks,
                                            int minimumSteps,
                                            const std::function<void(juce::Random&)>& messageThreadStep)
{
    const auto run = HostDrive::processWhileOthersAct(
        processor, minimumBlocks, blockSize, minimumSteps, messageThreadStep,
        [&](juce::Random& random) { HostDrive::automateOneParameter(processor, random, false); });

    EXPECT_GE(run.blocksProcessed, minimumBlocks);
    EXPECT_EQ(run.badSamples, 0);
}
} // namespace

TEST(ProcessorOnHostThreads, AutomationFromTwoThreadsWithStateSavedAndRestoredWhileProcessing)
{
    auto processor = preparedProcessor();
    juce::MemoryBlock saved = stateOf(*processor);
    int restores = 0;

    processWhileAutomatedFromASecondThread(*processor, 2000, 300,
                                           [&](juce::Random& random)
                                           {
                                               HostDrive::automateOneParameter(*processor, random, true);
                                               if (random.nextInt(10) == 0)
                                                   saved = stateOf(*processor);
                                               if (random.nextInt(10) == 0)
                                               {
                                                   processor->setStateInformation(saved.getData(),
                                                                                  (int)saved.getSize());
                                                   ++restores;
                                               }
                                           });

    EXPECT_GT(restores, 0);
}

TEST(ProcessorOnHostThreads, FactoryPresetsAndDamagedChunksRestoredWhileProcessing)
{
    const auto presetFiles =
        juce::File(CORVANE_FACTORY_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.preset");
    ASSERT_GE(presetFiles.size(), 20);
    std::vector<juce::MemoryBlock> presets;
    for (const auto& file : presetFiles)
        presets.push_back(HostDrive::chunkFromPresetFile(file));

    auto processor = preparedProcessor();
    int presetsRestored = 0;
    int damagedOffered = 0;
    processWhileAutomatedFromASecondThread(
        *processor, 2000, 200,
        [&](juce::Random& random)
        {
            const auto& preset = presets[(size_t)random.nextInt((int)presets.size())];
            if (random.nextBool())
            {
                processor->setStateInformation(preset.getData(), (int)preset.getSize());
                ++presetsRestored;
            }
            else
            {
                const auto damaged = damagedChunk(preset, random);
                processor->setStateInformation(damaged.getData(), (int)damaged.getSize());
                ++damagedOffered;
            }
        });

    EXPECT_GT(presetsRestored, 0);
    EXPECT_GT(damagedOffered, 0);
    // Whatever was offered, the processor still writes a chunk it can read back.
    const auto state = stateOf(*processor);
    EXPECT_NE(juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize()), nullptr);
}

TEST(ProcessorOnHostThreads, EditorOpensAndClosesWhileProcessingAndAutomating)
{
    if (!HostDrive::haveDisplay())
        GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    HostDrive::tolerateXErrors();

    auto processor = preparedProcessor();
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    int openings = 0;
    processWhileAutomatedFromASecondThread(*processor, 1000, 60,
                                           [&](juce::Random& random)
                                           {
                                               if (editor == nullptr)
                                               {
                                                   editor.reset(processor->createEditorIfNeeded());
                                                   ASSERT_NE(editor, nullptr);
                                                   editor->addToDesktop(0);
                                                   editor->setVisible(true);
                                                   ++openings;
                                               }
                                               else if (random.nextInt(4) == 0)
                                               {
                                                   editor.reset();
                                               }
                                               HostDrive::automateOneParameter(*processor, random, true);
                                           });
    editor.reset();

    EXPECT_GT(openings, 5);
}

// Hosts create and prepare instances on threads of their own, several at once, while others play:
// the shared bank of each rate is decoded once and handed to every instance at that rate, and
// instances that leave or change rate free it under the others' feet without a race.
TEST(ProcessorOnHostThreads, InstancesPrepareAtOnceOnManyThreadsWhileOthersPlayAndLeave)
{
    auto playing = preparedProcessor();
    std::atomic<bool> stop{false};
    std::thread audio = HostDrive::playNoiseUntil(stop, *playing, blockSize, 3);

    const double rates[] = {48000.0, 44100.0, 96000.0};
    std::vector<std::thread> hosts;
    std::atomic<int> sharedWithThePlayingOne{0};
    for (int t = 0; t < 4; ++t)
        hosts.emplace_back(
            [&, t]
            {
                for (int round = 0; round < 2; ++round)
                {
                    auto processor = std::make_unique<AudioPluginAudioProcessor>();
                    const double rate = rates[(size_t)((t + round) % 3)];
                    processor->prepareToPlay(rate, blockSize);
                    if (rate == 48000.0 &&
                        &processor->getImpulseResponseBank() == &playing->getImpulseResponseBank())
                        ++sharedWithThePlayingOne;
                    juce::AudioBuffer<float> buffer(2, blockSize);
                    juce::MidiBuffer midi;
                    buffer.clear();
                    processor->processBlock(buffer, midi);
                    processor->releaseResources();
                    processor->prepareToPlay(rates[(size_t)((t + round + 1) % 3)], blockSize);
                }
            });
    for (auto& host : hosts)
        host.join();
    stop = true;
    audio.join();
    EXPECT_EQ(sharedWithThePlayingOne.load(), 3)
        << "every instance at 48 kHz took the playing instance's bank";
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 1) << "only the playing instance's bank is left";
}
