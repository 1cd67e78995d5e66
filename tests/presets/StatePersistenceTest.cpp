/*
 * Checks the binary state that a host saves and hands back: its byte layout, what a restore
 * applies, and which chunks are refused. Tests either take a chunk from a live processor or build
 * one by hand, pass it through setStateInformation, and then compare the parameter values and the
 * current preset name. Round trips use a second processor, so that a value can reach it through
 * the chunk alone. The fixture's environment has to exist before any processor is built.
 */
#include <gtest/gtest.h>

#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
constexpr juce::uint32 chunkMagic = 0x21324356; // "VC2!" read as a little-endian number

juce::MemoryBlock saveState(juce::AudioProcessor& processor)
{
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}

void restoreState(juce::AudioProcessor& processor, const juce::MemoryBlock& chunk)
{
    processor.setStateInformation(chunk.getData(), (int)chunk.getSize());
}

// A chunk laid out by hand, so that each field can be spoiled on its own.
juce::MemoryBlock chunkOfBytes(const std::string& text, juce::uint32 magic = chunkMagic,
                               std::optional<juce::uint32> lengthField = std::nullopt)
{
    juce::MemoryOutputStream out;
    out.writeInt((int)magic);
    // The length counts the text without its closing zero byte. A text of 20 bytes gives a field
    // of 20 in a chunk of 4 + 4 + 20 + 1 = 29 bytes, unless the caller passes a false length.
    out.writeInt((int)lengthField.value_or((juce::uint32)text.size()));
    out.write(text.data(), text.size());
    out.writeByte(0);
    return out.getMemoryBlock();
}

// Goes through juce::String, whose text comes out as valid UTF-8. Broken byte sequences therefore
// have to be given to chunkOfBytes directly.
juce::MemoryBlock chunkOf(const juce::String& xmlText, juce::uint32 magic = chunkMagic,
                          std::optional<juce::uint32> lengthField = std::nullopt)
{
    return chunkOfBytes(xmlText.toStdString(), magic, lengthField);
}

// Skips the 8 header bytes and drops the closing zero, hence size - 9. The length field is not
// consulted, and the chunk must hold at least 9 bytes.
juce::String chunkText(const juce::MemoryBlock& chunk)
{
    return juce::String::fromUTF8((const char*)chunk.getData() + 8, (int)chunk.getSize() - 9);
}

class StateChunk : public ::testing::Test
{
  protected:
    std::map<juce::String, float> values() { return parameterValues(processor.getValueTreeState()); }
    juce::String currentName() { return processor.getPresetManager().getCurrentPreset(); }
    // Takes the value in the parameter's own units, such as 3210 for "Lowpass", and converts it,
    // since setValueNotifyingHost expects 0 to 1. The id must name an existing parameter.
    void set(const juce::String& id, float value)
    {
        auto* parameter = processor.getValueTreeState().getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }

    // Members are destroyed in reverse order, so the environment also outlives the processor.
    ScopedPresetEnvironment environment; // before the processor: its preset manager looks for folders
    // The processor holds its impulse-response bank by value: far too big for the stack.
    const std::unique_ptr<AudioPluginAudioProcessor> owner = std::make_unique<AudioPluginAudioProcessor>();
    // Must stay below owner, which it dereferences during construction.
    AudioPluginAudioProcessor& processor = *owner;
};
} // namespace

TEST_F(StateChunk, ByteLayoutIsTheFrameworkContainerAroundOneLineOfXml)
{
    const auto chunk = saveState(processor);
    // Nine bytes are the header and the closing zero alone. Stopping here keeps the reads below
    // inside the chunk.
    ASSERT_GT(chunk.getSize(), 9u);
    const auto* bytes = static_cast<const unsigned char*>(chunk.getData());
    EXPECT_EQ(juce::String::fromUTF8((const char*)bytes, 4), "VC2!");
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), (juce::uint32)chunk.getSize() - 9);
    EXPECT_EQ(bytes[chunk.getSize() - 1], 0);

    const auto text = chunkText(chunk);
    EXPECT_TRUE(text.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>")) << text;
    EXPECT_FALSE(text.containsAnyOf("\r\n")) << text;
    EXPECT_FALSE(text.containsChar(0));
}

TEST_F(StateChunk, FreshProcessorSavesAnEmptyNameAndEveryDefault)
{
    const auto xml = juce::parseXML(chunkText(saveState(processor)));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(xml->getTagName(), "op");
    // Reading an absent attribute also gives an empty string, so its presence is checked
    // separately.
    ASSERT_TRUE(xml->hasAttribute("presetName"));
    EXPECT_EQ(xml->getStringAttribute("presetName"), "");

    const auto defaults = defaultValues(processor.getValueTreeState());
    for (auto* child : xml->getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        EXPECT_FLOAT_EQ((float)child->getDoubleAttribute("value"), defaults.at(id)) << id;
    }
    // The loop sees just the children that are there. Comparing the whole list of ids catches a
    // parameter that is missing or saved twice.
    EXPECT_EQ(sortedParameterIds(*xml), allParameterIdsSorted());
}

TEST_F(StateChunk, SavingLeavesTheLiveTreeWithoutTheName)
{
    processor.getPresetManager().setCurrentPreset("Hall");
    saveState(processor);
    // The name belongs in the saved copy. Left in the live tree, it would be a second record of
    // the name beside the preset manager's.
    EXPECT_FALSE(processor.getValueTreeState().copyState().hasProperty(PresetFiles::presetNameProperty));
}

TEST_F(StateChunk, RoundTripThroughAFreshInstanceGivesTheSameBytes)
{
    set("Mix", 0.62f);
    set("Pre Delay", 77.7f);
    set("Lowpass", 3210.0f);
    set("Bypass", 1.0f);
    set("Plate", 4.0f);
    processor.getPresetManager().setCurrentPreset("Vocal Plate");
    const auto first = saveState(processor);

    const auto restored = std::make_unique<AudioPluginAudioProcessor>();
    restoreState(*restored, first);
    EXPECT_EQ(restored->getPresetManager().getCurrentPreset(), "Vocal Plate");
    EXPECT_EQ(parameterValues(restored->getValueTreeState()), values());
    // Comparing bytes is stricter than comparing values: it also covers the order of the children,
    // the number texts and the name.
    EXPECT_EQ(saveState(*restored), first);
}

TEST_F(StateChunk, RestoredEmptyNameClearsTheCurrentName)
{
    const auto fresh = std::make_unique<AudioPluginAudioProcessor>();
    processor.getPresetManager().setCurrentPreset("Before");
    // The fresh instance saves presetName as an empty attribute, which is a name to restore. A
    // chunk with no such attribute leaves the current name alone.
    restoreState(processor, saveState(*fresh));
    EXPECT_EQ(currentName(), "");
}

TEST_F(StateChunk, RootInCapitalsIsAccepted)
{
    // The root is matched without regard to case, but the restored state must not take over the
    // spelling: the next save writes "op" again.
    restoreState(processor, chunkOf("<OP presetName=\"Caps\"><PARAM id=\"Mix\" value=\"0.7\"/></OP>"));
    EXPECT_FLOAT_EQ(values().at("Mix"), 0.7f);
    EXPECT_EQ(currentName(), "Caps");
    EXPECT_TRUE(chunkText(saveState(processor)).contains("<op ")) << "the live tree keeps its own type";
}

TEST_F(StateChunk, ChunkWithoutANameKeepsTheCurrentName)
{
    processor.getPresetManager().setCurrentPreset("Kept");
    // Mix is left out on purpose, to show that a restore replaces the whole parameter state and
    // does not merge into it.
    restoreState(processor, chunkOf("<op><PARAM id=\"Drive\" value=\"9\"/></op>"));
    EXPECT_FLOAT_EQ(values().at("Drive"), 9.0f);
    EXPECT_FLOAT_EQ(values().at("Mix"), 0.3f) << "parameters absent from the chunk take their defaults";
    EXPECT_EQ(currentName(), "Kept");
}

TEST_F(StateChunk, NameIsRestoredBeforeTheParameters)
{
    // Notes the current preset name at the moment Mix changes, which shows the order of the two
    // steps. With the parameters first, the list would hold the old, empty name.
    struct NameAtChange : juce::AudioProcessorValueTreeState::Listener
    {
        explicit NameAtChange(PresetManager& m) : manager(m) {}
        void parameterChanged(const juce::String&, float) override { names.add(manager.getCurrentPreset()); }
        PresetManager& manager;
        juce::StringArray names;
    } listener(processor.getPresetManager());
    processor.getValueTreeState().addParameterListener("Mix", &listener);
    // 0.9 differs from the default 0.3, so the listener is called. The list must hold exactly one
    // entry, so a second notification would fail the test as well.
    restoreState(processor, chunkOf("<op presetName=\"New\"><PARAM id=\"Mix\" value=\"0.9\"/></op>"));
    // The tree keeps a plain pointer to the listener, which is destroyed at the end of this test,
    // before the processor.
    processor.getValueTreeState().removeParameterListener("Mix", &listener);
    EXPECT_EQ(listener.names, juce::StringArray{"New"});
}

TEST_F(StateChunk, UnknownAttributesAndParametersTravelToTheNextSave)
{
    // A state from a version with more parameters must survive a load and save here, with its
    // unknown parts unchanged.
    restoreState(processor, chunkOf("<op presetName=\"P\" colour=\"blue\"><PARAM id=\"Mix\" value=\"0.5\"/>"
                                    "<PARAM id=\"Future Knob\" value=\"3\"/></op>"));
    const auto text = chunkText(saveState(processor));
    EXPECT_TRUE(text.contains("colour=\"blue\"")) << text;
    EXPECT_TRUE(text.contains("<PARAM id=\"Future Knob\" value=\"3\"/>")) << text;
}

TEST_F(StateChunk, RejectedChunksChangeNothing)
{
    const auto valid = saveState(processor);
    // Every part of this text would be noticed if it were applied: the name "Bad" and a Mix of 0.9
    // both differ from what the test sets below.
    const juce::String goodXml = "<op presetName=\"Bad\"><PARAM id=\"Mix\" value=\"0.9\"/></op>";
    // Cases with goodXml spoil one header field and leave the text usable, so the refusal must
    // come from that field. Magic 0x21324357 changes just the first byte, from V to W. Length
    // 0x80000010 is negative when read as a signed int. Root "opx" catches a comparison that looks
    // at the first two letters alone, and the eight-byte chunk is a header with no text.
    std::vector<std::pair<const char*, juce::MemoryBlock>> chunks{
        {"empty", {}},
        {"eight bytes", juce::MemoryBlock(valid.getData(), 8)},
        {"other magic", chunkOf(goodXml, 0x21324357)},
        {"zero length", chunkOf(goodXml, chunkMagic, 0u)},
        {"length with top bit", chunkOf(goodXml, chunkMagic, 0x80000010u)},
        {"other root", chunkOf("<preset presetName=\"Bad\"><PARAM id=\"Mix\" value=\"0.9\"/></preset>")},
        {"longer root", chunkOf("<opx presetName=\"Bad\"><PARAM id=\"Mix\" value=\"0.9\"/></opx>")},
        {"not XML", chunkOf("presetName=Bad Mix=0.9")},
        {"unclosed XML", chunkOf("<op presetName=\"Bad\"><PARAM id=\"Mix\" value=\"0.9\"/>")},
        // Each of these would hang or crash the framework's XML reader.
        {"processing instruction before text",
         chunkOf("<op presetName=\"Bad\"><?x?>text<PARAM id=\"Mix\" value=\"0.9\"/></op>")},
        {"entity from a DTD",
         chunkOf("<!DOCTYPE op [<!ENTITY e \"&#60;?x?&#62;text\">]><op presetName=\"Bad\">&e;</op>")},
        {"invalid UTF-8", chunkOfBytes("<op presetName=\"Bad\xc3\"><PARAM id=\"Mix\" value=\"0.9\"/></op>")},
        {"deep nesting", chunkOf("<op presetName=\"Bad\">" + juce::String::repeatedString("<op>", 200000))},
    };

    set("Mix", 0.45f);
    processor.getPresetManager().setCurrentPreset("Kept");
    // Taken after Mix is set to 0.45, which is neither the default 0.3 nor the chunks' 0.9. A
    // restore that fell back to defaults would show as clearly as one that applied the chunk.
    const auto before = values();
    for (const auto& [label, chunk] : chunks)
    {
        // The chunks run one after another on the same processor, so each must leave it as the
        // first one found it.
        restoreState(processor, chunk);
        EXPECT_EQ(values(), before) << label;
        EXPECT_EQ(currentName(), "Kept") << label;
    }
    // A host may hand over no data at all. This must count as a refusal too.
    processor.setStateInformation(nullptr, 0);
    EXPECT_EQ(values(), before);
}

TEST_F(StateChunk, LengthFieldLongerThanTheChunkReadsWhatIsThere)
{
    // The field claims 100000 bytes for a text of well under a hundred. The reader has to stop at
    // the real end of the chunk and still accept the complete XML it finds.
    restoreState(processor, chunkOf("<op presetName=\"Short\"><PARAM id=\"Mix\" value=\"0.8\"/></op>",
                                    chunkMagic, 100000u));
    EXPECT_EQ(currentName(), "Short");
    EXPECT_FLOAT_EQ(values().at("Mix"), 0.8f);
}

TEST_F(StateChunk, OneUnusableValueTakesItsDefaultWhileTheOtherElevenApply)
{
    // This local map holds parameter texts and hides the fixture's values(), hence the this->
    // further down.
    auto values = distinctValues(0.4f);
    // The text is no number, so Mix alone must fall back, without the whole chunk being refused.
    values["Mix"] = "abc";
    restoreState(processor, chunkOf(presetXml(values, "op", " presetName=\"Project\"")));

    const auto restored = this->values();
    EXPECT_FLOAT_EQ(restored.at("Mix"), 0.3f) << "the default";
    for (const auto& [id, text] : values)
        if (id != "Mix")
        {
            EXPECT_FLOAT_EQ(restored.at(id), text.getFloatValue()) << id;
        }
    EXPECT_EQ(currentName(), "Project");
}

// A host saves whatever value a parameter holds and gives it back when the project is reopened,
// into an instance that holds something else. Every position of every continuous control, on a
// fine grid of its travel, must come back as the very same float.
TEST_F(StateChunk, EveryHeldValueComesBackExactlyInAnotherInstance)
{
    const auto reopened = std::make_unique<AudioPluginAudioProcessor>();
    constexpr int positions = 2000;
    for (auto* parameter : processor.getParameters())
    {
        // The cast to a reference throws if a parameter has no range, which ends the test with an
        // error and does not skip the parameter.
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        if (ranged.getNormalisableRange().interval > 0.0f)
            continue; // switches and steps hold whole numbers, which every conversion keeps
        const auto id = ranged.getParameterID();
        auto* other = reopened->getValueTreeState().getParameter(id);
        // Counts each value that failed to come back, while the condition below prints just the
        // first three, so that a broken control does not flood the log with up to 2001 lines.
        int moved = 0;
        // Both ends are included: 2001 positions, where 0 gives 0.0, 500 gives 0.25 and 2000 gives
        // 1.0.
        for (int i = 0; i <= positions; ++i)
        {
            const float position = (float)i / (float)positions;
            ranged.setValueNotifyingHost(position);
            // Moves the other instance to the mirrored position first, so that the restore has to
            // change it. At position 0.25 it starts from 0.75; the two coincide at 0.5 alone.
            other->setValueNotifyingHost(1.0f - position);
            restoreState(*reopened, saveState(processor));
            const float saved = values().at(id);
            const float restored = reopened->getValueTreeState().getRawParameterValue(id)->load();
            // An exact comparison is meant here. A tolerance would hide small drifts that add up
            // over repeated saves.
            if (restored != saved && moved++ < 3)
                ADD_FAILURE() << id << " saved as " << juce::String(saved, 9) << " came back as "
                              << juce::String(restored, 9);
        }
        EXPECT_EQ(moved, 0) << id << ": values that did not come back";
    }
}

// The framework applies every child naming a parameter and keeps the last; an earlier one used
// to stay in the next save beside the live value and pull the parameter through its own value on
// the next restore, from where the last one did not lead back to the same float.
TEST_F(StateChunk, ParameterNamedTwiceTakesTheLastValueAndIsSavedOnce)
{
    const juce::String last = "<PARAM id=\"Lowpass\" value=\"682.521118\"/>";
    restoreState(processor, chunkOf("<op><PARAM id=\"Lowpass\" value=\"7709.42188\"/>" + last + "</op>"));
    const auto fromTwo = values();

    const auto single = std::make_unique<AudioPluginAudioProcessor>();
    // The same last value on its own gives the reference result: the earlier child must leave no
    // trace in the float.
    restoreState(*single, chunkOf("<op>" + last + "</op>"));
    EXPECT_EQ(parameterValues(single->getValueTreeState()), fromTwo);

    const auto saved = saveState(processor);
    const auto xml = juce::parseXML(chunkText(saved));
    ASSERT_NE(xml, nullptr);
    // A surviving duplicate would appear as a second "Lowpass" in the sorted list.
    EXPECT_EQ(sortedParameterIds(*xml), allParameterIdsSorted()) << chunkText(saved);

    // The save is restored twice, into the processor that already holds the value and into a new
    // one at its defaults. The starting point must make no difference.
    restoreState(processor, saved);
    EXPECT_EQ(values(), fromTwo);
    const auto reopened = std::make_unique<AudioPluginAudioProcessor>();
    restoreState(*reopened, saved);
    EXPECT_EQ(parameterValues(reopened->getValueTreeState()), fromTwo);
}
