/*
 * Checks how processor instances share their decoded impulse responses, by comparing the addresses
 * of the banks they return and the count from liveBanks(). A bank is taken up in prepareToPlay and
 * let go when its last holder is destroyed or prepared at another rate. That count spans all
 * instances in the process, so each test keeps its processors in local owners that are gone when
 * it ends. Contents are checked separately, against a bank loaded directly from the embedded
 * responses.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "SharedImpulseResponses.h"

#include <cstring>
#include <memory>
#include <thread>
#include <vector>

// Every instance at one rate reads one decoded bank; it lives exactly as long as some instance at
// that rate does, and is the same, sample for sample, as a bank decoded on its own.
namespace
{
std::unique_ptr<AudioPluginAudioProcessor> instanceAt(double rate)
{
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    processor->setRateAndBufferSizeDetails(rate, 512);
    processor->prepareToPlay(rate, 512);
    return processor;
}

// Compares raw bytes over the full size of each slot, so whatever follows a response in its slot
// must match too. This is stricter than comparing floats: 0.0 and -0.0 count as different.
bool sameSlots(const ImpulseResponseBank& a, const ImpulseResponseBank& b)
{
    for (size_t plate = 0; plate < ImpulseResponseBank::numPlates; ++plate)
        for (size_t time = 0; time < ImpulseResponseBank::numTimes; ++time)
            if (std::memcmp(a.irBankLeft[plate][time].data(), b.irBankLeft[plate][time].data(),
                            sizeof(IrSlot)) != 0 ||
                std::memcmp(a.irBankRight[plate][time].data(), b.irBankRight[plate][time].data(),
                            sizeof(IrSlot)) != 0)
                return false;
    return true;
}
} // namespace

TEST(SharedBank, OneBankPerRateFreedWhenTheLastInstanceAtItsRateLeaves)
{
    // The counts below are absolute, so an instance still alive from elsewhere would shift every
    // one of them; the test stops here in that case.
    ASSERT_EQ(SharedImpulseResponses::liveBanks(), 0) << "no instance before this test";
    auto first = instanceAt(48000.0);
    auto second = instanceAt(48000.0);
    EXPECT_EQ(&first->getImpulseResponseBank(), &second->getImpulseResponseBank());
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 1);

    auto other = instanceAt(44100.0);
    EXPECT_NE(&other->getImpulseResponseBank(), &first->getImpulseResponseBank());
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 2);

    // Moving to another rate lets go of the old bank once nobody else holds it.
    other->releaseResources();
    other->prepareToPlay(48000.0, 512);
    EXPECT_EQ(&other->getImpulseResponseBank(), &first->getImpulseResponseBank());
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 1);

    first.reset();
    second.reset();
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 1) << "one instance still plays at 48 kHz";
    other.reset();
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 0);
}

TEST(SharedBank, ASharedBankIsTheBankADecodeOfItsOwnGives)
{
    for (const double rate : {44100.0, 96000.0})
    {
        auto processor = instanceAt(rate);
        auto own = std::make_unique<ImpulseResponseBank>();
        own->loadImpulseResponseBank(AudioPluginAudioProcessor::embeddedImpulseResponses(), rate);
        EXPECT_TRUE(sameSlots(processor->getImpulseResponseBank(), *own)) << rate;
        EXPECT_EQ(processor->getImpulseResponseBank().sampleRateRatio, own->sampleRateRatio);
        // Two banks full of zeros would also compare equal, so one sample must be non-zero for the
        // match to mean anything.
        EXPECT_NE(processor->getImpulseResponseBank().irBankLeft[0][0][100], 0.0f)
            << "the bank holds the IRs";
    }
}

// Hosts prepare instances on threads of their own; each instance gets the one bank of its rate.
TEST(SharedBank, InstancesPreparingAtOnceOnManyThreadsShareOneBankPerRate)
{
    constexpr int instances = 8;
    std::vector<std::unique_ptr<AudioPluginAudioProcessor>> processors;
    // Built on this thread, so that the vector no longer grows once the workers index it and each
    // touches only its own element.
    for (int i = 0; i < instances; ++i)
        processors.push_back(std::make_unique<AudioPluginAudioProcessor>());
    std::vector<std::thread> threads;
    for (int i = 0; i < instances; ++i)
        threads.emplace_back(
            [&, i]
            {
                // Even indices run at 48 kHz and odd ones at 44.1 kHz, four instances each.
                const double rate = i % 2 == 0 ? 48000.0 : 44100.0;
                processors[(size_t)i]->setRateAndBufferSizeDetails(rate, 256);
                processors[(size_t)i]->prepareToPlay(rate, 256);
            });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(SharedImpulseResponses::liveBanks(), 2);
    // Instances 0 and 1 stand for the two rates; instance 5, for example, is held against 5 % 2 =
    // 1.
    for (int i = 2; i < instances; ++i)
        EXPECT_EQ(&processors[(size_t)i]->getImpulseResponseBank(),
                  &processors[(size_t)(i % 2)]->getImpulseResponseBank());
}
