#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <map>

#include "BuiltModules.h"
#include "PluginChunks.h"

// "Time" and "Plate" as hosts see them through the built modules: stepped parameters (VST3 step
// count 6 and 4, which the framework's host reports as 7 and 5 steps; LV2 integer ports with
// scale points) whose texts name the decay time and the plate, and whose normalised values
// select the same settings as in every earlier release (index / (count - 1)).
namespace
{
using BuiltModules::Format;

struct Setting
{
    const char* name;
    juce::StringArray texts; // by index
};
const Setting settings[]{{"Time", {"1 sec", "2 sec", "2.5 sec", "3 sec", "4 sec", "6 sec", "8 sec"}},
                         {"Plate", {"Black", "Drum", "EMT", "Open Large", "Stretched - Black"}}};

class SettingParameters : public ::testing::TestWithParam<Format>
{
  protected:
    void SetUp() override
    {
        instance = BuiltModules::load(GetParam(), 48000.0, 512);
        ASSERT_NE(instance, nullptr);
        instance->prepareToPlay(48000.0, 512);
    }

    void TearDown() override
    {
        if (instance != nullptr)
            instance->releaseResources();
    }

    // The value the plug-in itself holds, from its state chunk; the LV2 module applies port
    // values when it next runs.
    double heldValue(const juce::String& id)
    {
        juce::AudioBuffer<float> buffer(2, 512);
        juce::MidiBuffer midi;
        buffer.clear();
        instance->processBlock(buffer, midi);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        const auto xml = PluginChunks::xmlOf(PluginChunks::chunk(GetParam(), *instance));
        if (xml == nullptr)
            return -1.0;
        for (auto* parameter : xml->getChildWithTagNameIterator("PARAM"))
            if (parameter->getStringAttribute("id") == id)
                return parameter->getDoubleAttribute("value");
        return -1.0;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

std::string formatName(const ::testing::TestParamInfo<Format>& info)
{
    return BuiltModules::nameOf(info.param);
}
} // namespace

INSTANTIATE_TEST_SUITE_P(BothFormats, SettingParameters, ::testing::Values(Format::vst3, Format::lv2),
                         formatName);

TEST_P(SettingParameters, AreSteppedAndNameEverySetting)
{
    for (const auto& setting : settings)
    {
        SCOPED_TRACE(setting.name);
        auto* parameter = BuiltModules::parameterNamed(*instance, setting.name);
        ASSERT_NE(parameter, nullptr);
        EXPECT_TRUE(parameter->isDiscrete());
        EXPECT_EQ(parameter->getNumSteps(), setting.texts.size());
        const auto last = (float)(setting.texts.size() - 1);
        for (int index = 0; index < setting.texts.size(); ++index)
        {
            const auto normalised = (float)index / last;
            EXPECT_EQ(parameter->getText(normalised, 128), setting.texts[index]) << index;
            // Each text names its own setting back.
            EXPECT_NEAR(parameter->getValueForText(setting.texts[index]), normalised, 1e-6f) << index;
            // Automation at that normalised value selects the index every release stored.
            parameter->setValueNotifyingHost(normalised);
            EXPECT_EQ(heldValue(setting.name), (double)index) << index;
        }
    }
    // The other continuous controls stay continuous.
    for (const auto* name : {"Mix", "Pre Delay", "Drive"})
        EXPECT_FALSE(BuiltModules::parameterNamed(*instance, name)->isDiscrete()) << name;
}

// The VST3 host hands a typed text to the plug-in, which reads seconds and names as the editor
// does; a text that names nothing leaves the parameter where it is. (The framework's LV2 host
// reads texts itself, by their exact scale-point labels, which the test above covers.)
TEST(Vst3SettingParameters, HostTextsReadAsTheEditorReadsThem)
{
    auto instance = BuiltModules::loadVst3(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    struct Case
    {
        const char* name;
        const char* text;
        int index;
    };
    // Each from the setting at index 5 (Time) or 4 (Plate), so "no change" is visible.
    const Case cases[] = {
        {"Time", "2", 1},           {"Time", "2.5", 2},    {"Time", "3s", 3}, {"Time", "8 sec", 6},
        {"Time", "2.6 sec", 2},     {"Time", "long", 5},   {"Time", "", 5},   {"Plate", "drum", 1},
        {"Plate", "OPEN LARGE", 3}, {"Plate", "Black", 0}, {"Plate", "2", 4}, {"Plate", "Brass", 4},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " from \"" + c.text + "\"");
        auto* parameter = BuiltModules::parameterNamed(*instance, c.name);
        ASSERT_NE(parameter, nullptr);
        const auto last = (float)(parameter->getNumSteps() - 1);
        parameter->setValueNotifyingHost((juce::String(c.name) == "Time" ? 5.0f : 4.0f) / last);
        EXPECT_NEAR(parameter->getValueForText(c.text), (float)c.index / last, 1e-6f);
    }
}
