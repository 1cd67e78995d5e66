/*
 * Pins down the plug-in's parameters as a host meets them: their order, ranges, defaults, texts,
 * text parsing, step counts and saved form. The fixture gives each test a fresh processor, and
 * plain values are converted to and from JUCE's normalised 0 to 1 with the parameter's own range.
 * Parsing is checked by two routes: Parameters::valueForText, which can answer that a text names
 * no value, and the parameter's getValueForText, which has to return some value.
 */
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "../../tools/artwork/src/Selectors.h"
#include "Parameters.h"
#include "PluginProcessor.h"

namespace
{
// One row of the table below, in plain units rather than normalised ones. An interval of 0 stands
// for a continuous range. For switches the interval and skew columns are filled in but not
// compared.
struct ExpectedParameter
{
    const char* id;
    bool isSwitch;
    float minimum, maximum, interval, skew, defaultValue;
    const char* defaultText;
};

// The host-visible parameter table: order, class, range, skew, default and the default's text.
const ExpectedParameter expectedParameters[] = {
    {"Bypass", true, 0, 1, 1, 1, 0, "Off"},
    {"Input Gain", false, -18, 18, 0, 1, 0, "0.00dB"},
    {"Output Gain", false, -18, 18, 0, 1, 0, "0.00dB"},
    {"Time", false, 0, 6, 1, 1, 2, "2.5 sec"},
    {"Mix", false, 0, 1, 0, 1, 0.3f, "30%"},
    {"Plate", false, 0, 4, 1, 1, 2, "EMT"},
    {"Width", false, 0, 2, 0, 1, 1, "100%"},
    {"Pre Delay", false, 0, 500, 0, 0.2f, 2.8f, "2.80ms"},
    {"Lowpass", false, 20, 20000, 0, 0.229905f, 20000, "Off"},
    {"Highpass", false, 20, 20000, 0, 0.229905f, 20, "Off"},
    {"Modulate", true, 0, 1, 1, 1, 1, "On"},
    {"Drive", false, 1, 50, 0, 1, 1, "0%"},
};

class ParametersTest : public ::testing::Test
{
  protected:
    // owner comes before processor because members are initialised in declaration order and the
    // reference binds to *owner.
    std::unique_ptr<AudioPluginAudioProcessor> owner = std::make_unique<AudioPluginAudioProcessor>();
    AudioPluginAudioProcessor& processor = *owner;

    // id has to name a registered parameter, since the pointer is dereferenced for the return. The
    // check is EXPECT_NE because GoogleTest's ASSERT macros return without a value, which does not
    // compile in a function that returns a reference.
    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        auto* p = processor.getValueTreeState().getParameter(id);
        EXPECT_NE(p, nullptr) << id;
        return *p;
    }

    juce::String textAt(const juce::String& id, float plainValue)
    {
        auto& p = parameter(id);
        return p.getText(p.convertTo0to1(plainValue), 1024);
    }
};
} // namespace

TEST_F(ParametersTest, HostSeesTwelveParametersInRegistrationOrderWithTheirRangesAndDefaults)
{
    const auto& all = processor.getParameters();
    // Fatal, because the loop uses the processor's index to read expectedParameters, and a longer
    // list would run past its end.
    ASSERT_EQ(all.size(), (int)std::size(expectedParameters));

    for (int index = 0; index < all.size(); ++index)
    {
        const auto& expected = expectedParameters[index];
        SCOPED_TRACE(expected.id);
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(all[index]);
        ASSERT_NE(ranged, nullptr);

        EXPECT_EQ(ranged->getParameterID(), juce::String(expected.id));
        EXPECT_EQ(ranged->getName(1024), juce::String(expected.id));
        EXPECT_EQ(ranged->getLabel(), juce::String());
        EXPECT_EQ(ranged->getVersionHint(), 1);
        EXPECT_TRUE(ranged->isAutomatable());
        EXPECT_FALSE(ranged->isMetaParameter());
        EXPECT_EQ(dynamic_cast<juce::AudioParameterBool*>(ranged) != nullptr, expected.isSwitch);

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, expected.minimum);
        EXPECT_FLOAT_EQ(range.end, expected.maximum);
        if (!expected.isSwitch)
        {
            EXPECT_FLOAT_EQ(range.interval, expected.interval);
            // Compared exactly, so the skew has to be the same float as the table's literal, not
            // merely close.
            EXPECT_EQ(range.skew, expected.skew);
            EXPECT_FALSE(range.symmetricSkew);
        }

        // The default is stored normalised, so it is brought back to plain units first: Pre Delay
        // has to come out at 2.8.
        EXPECT_FLOAT_EQ(ranged->convertFrom0to1(ranged->getDefaultValue()), expected.defaultValue);
        EXPECT_FLOAT_EQ(ranged->convertFrom0to1(ranged->getValue()), expected.defaultValue);
        EXPECT_EQ(ranged->getCurrentValueAsText(), juce::String(expected.defaultText));
    }
}

// A JUCE range maps position p to start + (end - start) * p^(1 / skew). Pre Delay at half travel
// gives 500 * 0.5^5 = 15.625 ms with skew 0.2; the filters give 20 + 19980 * 0.5^(1 / 0.229905),
// about 1000 Hz.
TEST_F(ParametersTest, SkewsPutTheNamedValuesAtMidTravel)
{
    EXPECT_NEAR(parameter("Pre Delay").convertFrom0to1(0.5f), 15.625f, 0.01f);
    EXPECT_NEAR(parameter("Lowpass").convertFrom0to1(0.5f), 1000.0f, 0.5f);
    EXPECT_NEAR(parameter("Highpass").convertFrom0to1(0.5f), 1000.0f, 0.5f);
}

TEST_F(ParametersTest, ValueTextsAtTheEdges)
{
    struct Case
    {
        const char* id;
        float value;
        const char* text;
    };
    // Texts are rounded, not cut: 0.29f lies just under 0.29 and still has to read 29%. Drive
    // shows its place between 1 and 50, so 49 gives 48 / 49, or 98%. A lowpass at 19999.9 is not
    // yet at its end stop and reads 20000Hz instead of Off.
    const Case cases[] = {
        {"Input Gain", -18.0f, "-18.00dB"},
        {"Output Gain", 18.0f, "18.00dB"},
        {"Lowpass", 19999.9f, "20000Hz"},
        {"Lowpass", 20000.0f, "Off"},
        {"Lowpass", 1000.7f, "1001Hz"},
        {"Lowpass", 1000.4f, "1000Hz"},
        {"Highpass", 150.6f, "151Hz"},
        {"Highpass", 20.0f, "Off"},
        {"Drive", 1.49f, "1%"},
        {"Drive", 25.5f, "50%"},
        {"Drive", 49.0f, "98%"},
        {"Drive", 50.0f, "100%"},
        {"Mix", 0.57f, "57%"},
        {"Mix", 0.29f, "29%"},
        {"Mix", 0.22f, "22%"},
        {"Mix", 1.0f, "100%"},
        {"Width", 2.0f, "200%"},
        {"Width", 0.555f, "56%"},
        {"Pre Delay", 123.45f, "123.45ms"},
        {"Time", 0.0f, "1 sec"},
        {"Time", 1.0f, "2 sec"},
        {"Time", 2.0f, "2.5 sec"},
        {"Time", 3.0f, "3 sec"},
        {"Time", 4.0f, "4 sec"},
        {"Time", 5.0f, "6 sec"},
        {"Time", 6.0f, "8 sec"},
        {"Plate", 0.0f, "Black"},
        {"Plate", 1.0f, "Drum"},
        {"Plate", 2.0f, "EMT"},
        {"Plate", 3.0f, "Open Large"},
        {"Plate", 4.0f, "Stretched - Black"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " at " + juce::String(c.value));
        // The maximum length the host asks for never shortens a text.
        EXPECT_EQ(textAt(c.id, c.value), juce::String(c.text));
        auto& p = parameter(c.id);
        EXPECT_EQ(p.getText(p.convertTo0to1(c.value), 2), juce::String(c.text));
    }
}

TEST_F(ParametersTest, TextToValueReadsTheValueTextsAndPlainNumbers)
{
    struct Case
    {
        const char* id;
        const char* text;
        float value;
    };
    // Percentages are undone per parameter: 50% of Drive is 1 + 0.5 * 49 = 25.5. Numbers beyond
    // the range end at its limit, so 250% of Mix gives 1 and -40 dB of gain gives -18.
    const Case cases[] = {
        {"Lowpass", "Off", 20000.0f},
        {"Highpass", "off", 20.0f},
        {"Lowpass", "2.5kHz", 2500.0f},
        {"Highpass", "120 Hz", 120.0f},
        {"Input Gain", "-6dB", -6.0f},
        {"Output Gain", "3.5", 3.5f},
        {"Mix", "22%", 0.22f},
        {"Mix", "22", 0.22f},
        {"Width", "150%", 1.5f},
        {"Drive", "50%", 25.5f},
        {"Pre Delay", "12.5ms", 12.5f},
        {"Mix", "250%", 1.0f},
        {"Input Gain", "-40 dB", -18.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " from " + c.text);
        auto& p = parameter(c.id);
        // The tolerance grows with the value, about 2 Hz at 20000 and 0.00002 at 0.22; the
        // constant part would keep it above zero for a value of 0.
        EXPECT_NEAR(p.convertFrom0to1(p.getValueForText(c.text)), c.value, 1e-4f * std::abs(c.value) + 1e-6f);
        // Every value text reads back as the value it shows.
        const auto shown = p.getText(p.convertTo0to1(c.value), 0);
        // Texts are compared here instead of values, because a text holds a rounded value and need
        // not lead back to the exact float.
        EXPECT_EQ(p.getText(p.getValueForText(shown), 0), shown);
    }
}

TEST_F(ParametersTest, TextsThatAreNoValueAreRecognised)
{
    struct Case
    {
        const char* id;
        const char* text;
        bool isValue;
    };
    // The whole text has to fit: a number with trailing letters, a unit that belongs to another
    // parameter and the cut-off "Of" are refused, while spaces around the number and its unit are
    // accepted. Bypass refuses even "1".
    const Case cases[] = {
        {"Mix", "abc", false},       {"Mix", "12abc", false}, {"Mix", "", false},
        {"Mix", "%", false},         {"Mix", " 40 % ", true}, {"Lowpass", "Of", false},
        {"Pre Delay", "3dB", false}, {"Time", "2%", false},   {"Bypass", "1", false},
        {"Input Gain", "-.5", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parameters::valueForText(c.id, c.text).has_value(), c.isValue) << c.id << " " << c.text;
}

TEST_F(ParametersTest, SavedTreeUsesTypeOpWithOneParamChildPerParameter)
{
    const auto tree = processor.getValueTreeState().copyState();
    EXPECT_EQ(tree.getType().toString(), "op");
    ASSERT_EQ(tree.getNumChildren(), 12);
    juce::StringArray ids;
    for (const auto& child : tree)
    {
        EXPECT_EQ(child.getType().toString(), "PARAM");
        EXPECT_TRUE(child.hasProperty("value"));
        ids.add(child.getProperty("id").toString());
    }
    // Checks membership and not position, so the order of the children in the saved tree is left
    // open.
    for (const auto& id : ParameterIds::registrationOrder)
        EXPECT_TRUE(ids.contains(id)) << id;
}

// Time reads seconds and Plate a plate's name, as their texts show them; the result is the index
// the parameter stores. Texts that name no setting leave the parameter where it was.
TEST_F(ParametersTest, TimeAndPlateReadWhatTheySelect)
{
    struct Case
    {
        const char* id;
        const char* text;
        std::optional<float> index; // nothing: names no setting
    };
    // Time's numbers are seconds, so "2" selects index 1, the 2 sec setting, and 2500 ms selects
    // index 2. "5.1" is 0.9 from 6 and 1.1 from 4, so it goes up. Plate wants the full name, with
    // case and outer spaces ignored.
    const Case cases[] = {
        {"Time", "1 sec", 0.0f},
        {"Time", "2", 1.0f},
        {"Time", "2.5", 2.0f},
        {"Time", "3s", 3.0f},
        {"Time", " 4 SEC ", 4.0f},
        {"Time", "6 seconds", 5.0f},
        {"Time", "8 sec", 6.0f},
        {"Time", "2500 ms", 2.0f},
        {"Time", "2.4", 2.0f}, // nearest decay time
        {"Time", "5", 4.0f},   // halfway between 4 and 6 goes to the shorter
        {"Time", "5.1", 5.0f},
        {"Time", "0", 0.0f}, // below the shortest
        {"Time", "-3 s", 0.0f},
        {"Time", "30 sec", 6.0f}, // above the longest
        {"Time", "2.5 min", {}},
        {"Time", "sec", {}},
        {"Time", "long", {}},
        {"Time", "", {}},
        {"Time", "inf", {}},
        {"Plate", "Black", 0.0f},
        {"Plate", "drum", 1.0f},
        {"Plate", "emt", 2.0f},
        {"Plate", "OPEN LARGE", 3.0f},
        {"Plate", "  stretched - black ", 4.0f},
        {"Plate", "Open", {}},
        {"Plate", "Stretched", {}},
        {"Plate", "1", {}}, // an index is not a plate's name
        {"Plate", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + " from \"" + c.text + "\"");
        const auto read = Parameters::valueForText(c.id, c.text);
        // Fatal, so that *c.index further down is not read when it is empty.
        ASSERT_EQ(read.has_value(), c.index.has_value());
        auto& p = parameter(c.id);
        // From a setting other than any expected one, so "no change" and a change differ.
        for (const float start : {0.0f, 4.0f})
        {
            p.setValueNotifyingHost(p.convertTo0to1(start));
            // For a text that names no setting the expected value is the start itself: "long" read
            // at index 4 has to give 4 again. Both starts are valid for both parameters, 4 being
            // Plate's last index.
            const auto expected = c.index.value_or(start);
            EXPECT_EQ(p.convertFrom0to1(p.getValueForText(c.text)), expected) << "from " << start;
        }
        if (read.has_value())
            EXPECT_EQ(*read, *c.index);
    }
}

TEST_F(ParametersTest, EverySettingsTextReadsBackAsItsOwnIndex)
{
    for (const auto* id : {"Time", "Plate"})
    {
        auto& p = parameter(id);
        const auto steps = p.getNumSteps();
        for (int index = 0; index < steps; ++index)
        {
            // If two settings shared a text, one of them would come back here with the other's
            // index.
            const auto text = p.getText(p.convertTo0to1((float)index), 1024);
            EXPECT_EQ(p.convertFrom0to1(p.getValueForText(text)), (float)index) << id << " " << text;
        }
    }
}

// Hosts see Time and Plate as stepped (VST3 derives its step count from these), every other
// continuous control as continuous; the normalised value of each setting is the one earlier
// releases gave hosts (index / (count - 1)), so automation drawn with them selects the same.
TEST_F(ParametersTest, TimeAndPlateAreSteppedWithTheirSettingsAndTheEarlierNormalisation)
{
    const std::map<juce::String, juce::StringArray> stepped{
        {"Time", {"1 sec", "2 sec", "2.5 sec", "3 sec", "4 sec", "6 sec", "8 sec"}},
        {"Plate", {"Black", "Drum", "EMT", "Open Large", "Stretched - Black"}}};
    for (auto* parameter : processor.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        const auto id = ranged.getParameterID();
        SCOPED_TRACE(id);
        const auto found = stepped.find(id);
        if (found == stepped.end())
        {
            if (!ranged.isBoolean())
            {
                EXPECT_FALSE(ranged.isDiscrete());
                EXPECT_EQ(ranged.getNumSteps(), juce::AudioProcessor::getDefaultNumParameterSteps());
            }
            continue;
        }
        const auto& texts = found->second;
        EXPECT_TRUE(ranged.isDiscrete());
        EXPECT_FALSE(ranged.isBoolean());
        EXPECT_EQ(ranged.getNumSteps(), texts.size());
        EXPECT_EQ(ranged.getAllValueStrings(), texts);
        // Discrete, yet still an AudioParameterFloat: the steps are added to the float class and
        // do not come from JUCE's choice class.
        EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(&ranged), nullptr) << "the same class of value";
        for (int index = 0; index < texts.size(); ++index)
        {
            // The first setting sits at 0 and the last at 1, so Time's 2.5 sec, index 2 of 7
            // settings, sits at 2 / 6, about 0.333.
            const auto normalised = (float)index / (float)(texts.size() - 1);
            EXPECT_FLOAT_EQ(ranged.convertTo0to1((float)index), normalised);
            EXPECT_EQ(ranged.convertFrom0to1(normalised), (float)index);
            EXPECT_EQ(ranged.getText(normalised, 0), texts[index]);
        }
        // Values between settings show, and select, the nearest one.
        EXPECT_EQ(ranged.getText(0.49f / (float)(texts.size() - 1), 0), texts[0]);
        // A place of 1.51 steps rounds to setting 2, where cutting off the fraction would show
        // setting 1.
        EXPECT_EQ(ranged.getText(1.51f / (float)(texts.size() - 1), 0), texts[2]);
    }
}

// The window shows Time and Plate in the artwork's readouts (tools/artwork draws them into the
// selector strips); hosts show the same words.
TEST_F(ParametersTest, HostTextsAreTheWindowsReadouts)
{
    const auto seconds = selectors::decaySeconds();
    // The counts are compared first, because the loop runs over the artwork's list and would not
    // notice a further setting in the parameter.
    ASSERT_EQ(seconds.size(), parameter("Time").getNumSteps());
    for (int index = 0; index < seconds.size(); ++index)
        EXPECT_EQ(textAt("Time", (float)index), seconds[index] + " sec");
    const auto plates = selectors::plateNames();
    ASSERT_EQ(plates.size(), parameter("Plate").getNumSteps());
    for (int index = 0; index < plates.size(); ++index)
        EXPECT_EQ(textAt("Plate", (float)index), plates[index]);
}
