// The table of hostile inputs as saved state of a host's project, restored into the built VST3
// module through the framework's VST3 hosting: every restore returns within a second, the plug-in
// keeps every parameter and output sample finite, and an input that does not parse changes nothing.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <map>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "HostExpectations.h"
#include "PluginChunks.h"
#include "presets/HostileInputs.h"

namespace HostileState
{
// The plug-in's plain parameter values and preset name as its own chunk reports them.
struct Reported
{
    std::map<juce::String, float> values;
    juce::String presetName;
};

// The framework applies every direct child whose "id" names a parameter, whatever its tag, the
// last one winning, and leaves out the value of a parameter that is at its default.
Reported reported(juce::AudioPluginInstance& instance, const std::map<juce::String, float>& defaults = {})
{
    Reported result;
    if (const auto xml = PluginChunks::xmlOf(PluginChunks::vst3Chunk(instance)))
    {
        result.presetName = xml->getStringAttribute("presetName");
        for (auto* child : xml->getChildIterator())
        {
            const auto id = child->getStringAttribute("id");
            if (child->hasAttribute("value"))
                result.values[id] = (float)child->getDoubleAttribute("value");
            else if (defaults.count(id) != 0)
                result.values[id] = defaults.at(id);
        }
    }
    return result;
}

TEST(HostileState, Vst3ModuleRestoresWhatParsesAndIgnoresTheRest)
{
    auto fresh = BuiltModules::loadVst3(48000.0, 512);
    ASSERT_NE(fresh, nullptr);
    const auto defaults = reported(*fresh).values;
    ASSERT_EQ(defaults.size(), (size_t)HostExpectations::parameterCount);

    auto instance = BuiltModules::loadVst3(48000.0, HostDrive::largestMixedBlock);
    ASSERT_NE(instance, nullptr);
    instance->prepareToPlay(48000.0, HostDrive::largestMixedBlock);
    HostDrive::MixedBlocks blocks;
    juce::Random random(16);

    for (const auto& c : HostileInputs::cases())
    {
        if (c.shape != HostileInputs::Shape::text)
            continue;
        auto baseline = HostileInputs::document("<PARAM id=\"Mix\" value=\"0.45\"/>");
        baseline.replace(baseline.find("Hostile"), 7, "Kept");
        PluginChunks::setVst3Chunk(*instance, HostileInputs::chunkOf(baseline));
        const auto before = reported(*instance, defaults);
        ASSERT_EQ(before.presetName, "Kept");

        const auto start = juce::Time::getMillisecondCounterHiRes();
        PluginChunks::setVst3Chunk(*instance, HostileInputs::chunkOf(c.bytes));
        EXPECT_LT(juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << c.label;

        EXPECT_EQ(blocks.process(*instance, HostDrive::Signal::fullScaleSquare, 10, random), 0) << c.label;
        for (auto* parameter : instance->getParameters())
            EXPECT_TRUE(std::isfinite(parameter->getValue())) << c.label << ": " << parameter->getName(64);

        const auto after = reported(*instance, defaults);
        for (const auto& [id, value] : after.values)
            EXPECT_TRUE(std::isfinite(value)) << c.label << ": " << id;
        if (c.outcome == HostileInputs::Outcome::applies)
        {
            EXPECT_EQ(after.presetName, "Hostile") << c.label;
            for (const auto& [id, value] : defaults)
            {
                const auto expected = c.values.count(id) != 0 ? c.values.at(id).value_or(value) : value;
                ASSERT_EQ(after.values.count(id), 1u) << c.label << ": " << id;
                EXPECT_NEAR(after.values.at(id), expected, 1e-4f * std::max(1.0f, std::abs(expected)))
                    << c.label << ": " << id;
            }
        }
        else
        {
            EXPECT_EQ(after.presetName, "Kept") << c.label;
            EXPECT_EQ(after.values, before.values) << c.label;
        }
    }
    instance->releaseResources();
}
} // namespace HostileState
