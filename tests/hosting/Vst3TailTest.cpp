#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>

#include "BuiltModules.h"
#include "HostExpectations.h"
#include "support/SessionDrive.h"

// The tail a VST3 host reads (IAudioProcessor::getTailSamples, which the framework's host turns
// into getTailLengthSeconds): hosts keep processing a track for that long after its input has
// gone quiet, and render that much after a region. It must cover everything the reverb can still
// put out: the longest impulse response, delayed by the longest pre-delay and the modulation.
namespace
{
// Below this, a sample counts as silence (-120 dB against the impulse).
constexpr float impulse = 0.5f;
constexpr float silent = impulse * 1e-6f;

struct RingOut
{
    int lastAudible = -1; // samples after the impulse
    int length = 0;       // samples run after the impulse
};

// The longest decay time at the longest pre-delay with modulation on, 100 % wet: an impulse
// once the IR has loaded, then the reported tail and a second more of silence.
RingOut ringOutAfterAnImpulse(juce::AudioProcessor& instance, double rate, int plate, int tailSamples)
{
    SessionDrive::setNormalised(instance, "Plate", SessionDrive::plateValue(plate));
    SessionDrive::setNormalised(instance, "Time", 1.0f);
    SessionDrive::setNormalised(instance, "Mix", 1.0f);
    SessionDrive::setNormalised(instance, "Modulate", 1.0f);
    SessionDrive::setNormalised(instance, "Pre Delay", 1.0f);
    const double factor = std::max(1.0, std::pow(2.0, std::floor(std::log2(rate / 40000.0))));
    // The IR loads over 106,382 samples of the engine's rate; the pre-delay glides to its new
    // value meanwhile.
    const int load = (int)(106400.0 * factor) + 512;
    RingOut ring;
    ring.length = tailSamples + (int)rate;
    auto input = SessionDrive::silence(load + ring.length);
    input[0][(size_t)load] = input[1][(size_t)load] = impulse;
    const auto output = SessionDrive::run(instance, input, {512});
    for (int n = 0; n < ring.length; ++n)
        for (int c = 0; c < 2; ++c)
            if (std::abs(output[(size_t)c][(size_t)(load + n)]) > silent)
                ring.lastAudible = n;
    return ring;
}
} // namespace

TEST(Vst3Tail, ReportedTailCoversTheLongestRingOutAtEveryRate)
{
    struct Case
    {
        double rate;
        std::vector<int> plates;
    };
    const Case cases[]{{48000.0, {0, 1, 2, 3, 4}}, {44100.0, {2}}, {96000.0, {2}}};
    for (const auto& c : cases)
    {
        auto instance = BuiltModules::load(BuiltModules::Format::vst3, c.rate, 512);
        ASSERT_NE(instance, nullptr);
        instance->setPlayConfigDetails(2, 2, c.rate, 512);
        instance->prepareToPlay(c.rate, 512);
        const double tailSeconds = instance->getTailLengthSeconds();
        const int tailSamples = (int)std::lround(tailSeconds * c.rate);
        std::cout << c.rate << " Hz: tail " << tailSeconds << " s (" << tailSamples << " samples)\n";
        // Not "no tail", and not infinite.
        ASSERT_GT(tailSeconds, 0.0);
        ASSERT_TRUE(std::isfinite(tailSeconds));

        int longest = -1;
        for (const int plate : c.plates)
        {
            const auto ring = ringOutAfterAnImpulse(*instance, c.rate, plate, tailSamples);
            std::cout << "  plate " << plate << ": audible until " << ring.lastAudible / c.rate << " s\n";
            EXPECT_LE(ring.lastAudible, tailSamples)
                << "plate " << plate << " at " << c.rate << " Hz rings past the reported tail";
            longest = std::max(longest, ring.lastAudible);
        }
        // The tail is what the reverb needs, not a round figure far beyond it: the longest ring-out
        // ends within a tenth of a second of it.
        EXPECT_GE(longest, tailSamples - (int)(0.1 * c.rate)) << "at " << c.rate << " Hz";
        instance->releaseResources();
    }
}
