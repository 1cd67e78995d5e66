#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "support/SessionDrive.h"

// Checks of a session that hold alike for the processor built into the unit tests and for the
// modules loaded through the framework's hosting.
namespace SessionChecks
{
// With Mix at 0, an impulse comes back whole at the reported latency, which is `expectedLatency`,
// and the samples beside it stay silent. The processor runs at 44.1 kHz in 512-sample blocks.
inline void expectDryImpulseWholeAtTheLatency(juce::AudioProcessor& processor, int expectedLatency)
{
    SessionDrive::setNormalised(processor, "Mix", 0.0f);
    auto input = SessionDrive::silence(44100);
    constexpr int at = 30000;
    input[0][at] = input[1][at] = 1.0f;
    const auto output = SessionDrive::run(processor, input, {512});
    const int latency = processor.getLatencySamples();
    EXPECT_EQ(latency, expectedLatency);
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_NEAR(output[(size_t)c][(size_t)(at + latency)], 1.0f, 1e-5f);
        for (const int n : {at + latency - 2, at + latency - 1, at + latency + 1, at + latency + 2})
            EXPECT_NEAR(output[(size_t)c][(size_t)n], 0.0f, 1e-5f) << n - at;
    }
}
} // namespace SessionChecks
