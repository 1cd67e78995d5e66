#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"
#include "PluginChunks.h"

// Projects saved with the release before "Bypass" became the host's bypass: its VST3 module listed
// the wrapper's own "Bypass" (ID 'byps') after the plug-in's twelve parameters and kept its state
// in the component state's private section; its LV2 module carried "Bypass" in a port of its own
// beside the framework's "enabled" port. The fixtures are the host-side states that release's
// modules gave the framework's hosts (VST3: the component and controller states; LV2: the state
// in Turtle with every port value and the state chunk), saved with the values below and the
// preset name "Vocal Plate". Opened with this build, every parameter and the preset name must
// come back. That release showed Time and Plate as bare indices and told hosts they were
// continuous; their stored values and the normalised values hosts recorded for them (index /
// (count - 1), also in automation) select the same decay time and plate now that hosts see them
// stepped and named.
namespace
{
using BuiltModules::Format;

struct SavedValue
{
    const char* id;
    double value;
};
const SavedValue savedValues[]{{"Input Gain", -4.5}, {"Output Gain", 3.0}, {"Time", 4.0},
                               {"Mix", 0.5},         {"Plate", 3.0},       {"Width", 1.25},
                               {"Pre Delay", 50.0},  {"Lowpass", 8000.0},  {"Highpass", 150.0},
                               {"Modulate", 0.0},    {"Drive", 7.0}};

struct Fixture
{
    Format format;
    const char* file;
    double bypass; // the plug-in's own "Bypass" when saved
};
const Fixture fixtures[]{{Format::vst3, "earlier-release.vst3state", 1.0},
                         {Format::lv2, "earlier-release.lv2state", 0.0}};

// The saved Time 4 and Plate 3 above, as hosts now show them.
struct SavedSetting
{
    const char* id;
    int index, count;
    const char* text;
};
const SavedSetting savedSettings[]{{"Time", 4, 7, "4 sec"}, {"Plate", 3, 5, "Open Large"}};
} // namespace

TEST(EarlierReleaseState, OpensWithEveryParameterAndThePresetName)
{
    for (const auto& fixture : fixtures)
    {
        SCOPED_TRACE(fixture.file);
        juce::MemoryBlock saved;
        ASSERT_TRUE(juce::File(CORVANE_HOST_TEST_FIXTURES).getChildFile(fixture.file).loadFileAsData(saved));
        auto instance = BuiltModules::load(fixture.format, 48000.0, 512);
        ASSERT_NE(instance, nullptr);
        instance->setPlayConfigDetails(2, 2, 48000.0, 512);
        instance->prepareToPlay(48000.0, 512);
        instance->setStateInformation(saved.getData(), (int)saved.getSize());
        // Hosts run audio after opening a project; the LV2 module applies the restored port
        // values when it next runs.
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        for (int block = 0; block < 4; ++block)
        {
            buffer.clear();
            instance->processBlock(buffer, midi);
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil(50);

        const auto chunk = PluginChunks::chunk(fixture.format, *instance);
        const auto xml = juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize());
        ASSERT_NE(xml, nullptr);
        EXPECT_EQ(xml->getStringAttribute("presetName"), "Vocal Plate");
        std::map<juce::String, double> held;
        for (auto* parameter : xml->getChildWithTagNameIterator("PARAM"))
            held[parameter->getStringAttribute("id")] = parameter->getDoubleAttribute("value");
        EXPECT_EQ(held.size(), 12u);
        for (const auto& expected : savedValues)
        {
            ASSERT_EQ(held.count(expected.id), 1u) << expected.id;
            EXPECT_NEAR(held[expected.id], expected.value, 1e-3 * std::max(1.0, std::abs(expected.value)))
                << expected.id;
        }
        EXPECT_EQ(held["Bypass"], fixture.bypass);
        for (const auto& setting : savedSettings)
        {
            auto* parameter = BuiltModules::parameterNamed(*instance, setting.id);
            ASSERT_NE(parameter, nullptr);
            EXPECT_EQ(parameter->getNumSteps(), setting.count) << setting.id;
            const auto recorded = (float)setting.index / (float)(setting.count - 1);
            EXPECT_NEAR(parameter->getValue(), recorded, 1e-6f) << setting.id;
            EXPECT_EQ(parameter->getText(parameter->getValue(), 128), setting.text) << setting.id;
            // Automation recorded with that release: each normalised step selects the same index.
            for (int index = 0; index < setting.count; ++index)
            {
                parameter->setValueNotifyingHost((float)index / (float)(setting.count - 1));
                juce::AudioBuffer<float> block(2, 512);
                block.clear();
                instance->processBlock(block, midi);
                const auto now = PluginChunks::xmlOf(PluginChunks::chunk(fixture.format, *instance));
                ASSERT_NE(now, nullptr);
                EXPECT_EQ(now->getChildByAttribute("id", setting.id)->getDoubleAttribute("value"),
                          (double)index)
                    << setting.id << " at step " << index;
            }
        }
        // The host's bypass is that same parameter.
        ASSERT_NE(instance->getBypassParameter(), nullptr);
        EXPECT_EQ(instance->getBypassParameter()->getValue(), (float)fixture.bypass);
        instance->releaseResources();
    }
}
