// Seeded mutation fuzzing of the two readers of outside data: the host's state chunk and preset
// files. Every mutated input must leave the plug-in in one piece; an input the framework itself
// cannot parse (for a chunk also one whose root is not the parameter tree) must change nothing at
// all; and no input may put a parameter out of its range or make it non-finite. The coverage-guided
// fuzzers in tests/fuzz go further; this runs in every build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "PluginProcessor.h"
#include "PresetManager.h"
#include "tests/presets/PresetTestSupport.h"

namespace
{
// Byte-level mutations plus XML-aware splices of tokens that the readers treat specially.
class Mutator
{
  public:
    explicit Mutator(juce::int64 seed) : random(seed) {}

    juce::MemoryBlock mutate(const juce::MemoryBlock& seedInput)
    {
        std::string bytes((const char*)seedInput.getData(), seedInput.getSize());
        const int steps = 1 + random.nextInt(4);
        for (int i = 0; i < steps; ++i)
            mutateOnce(bytes);
        return juce::MemoryBlock(bytes.data(), bytes.size());
    }

  private:
    size_t position(const std::string& bytes) { return (size_t)random.nextInt((int)bytes.size() + 1); }

    void mutateOnce(std::string& bytes)
    {
        static const std::vector<std::string> tokens{"<",
                                                     ">",
                                                     "/>",
                                                     "\"",
                                                     "'",
                                                     "=",
                                                     "op",
                                                     "OP",
                                                     "PARAM",
                                                     " id=\"Mix\"",
                                                     " value=\"",
                                                     "nan",
                                                     "inf",
                                                     "-inf",
                                                     "1e999",
                                                     "-1e30",
                                                     "99999",
                                                     "0x10",
                                                     " presetName=\"../../escape\"",
                                                     " presetName=\"\"",
                                                     "&amp;",
                                                     "&#0;",
                                                     "<!--",
                                                     "-->",
                                                     "<![CDATA[",
                                                     "]]>",
                                                     "<?xml version=\"1.0\"?>",
                                                     "\xff\xfe",
                                                     std::string(1, '\0'),
                                                     "Pre Delay",
                                                     "Lowpass",
                                                     "</op>",
                                                     "<op>",
                                                     "\r\n",
                                                     "\t"};

        switch (random.nextInt(7))
        {
        case 0: // flip one bit
            if (!bytes.empty())
                bytes[position(bytes) % bytes.size()] ^= (char)(1 << random.nextInt(8));
            break;
        case 1: // random byte
            if (!bytes.empty())
                bytes[position(bytes) % bytes.size()] = (char)random.nextInt(256);
            break;
        case 2: // insert a token
        {
            bytes.insert(position(bytes), tokens[(size_t)random.nextInt((int)tokens.size())]);
            break;
        }
        case 3: // delete a range
        {
            const auto start = position(bytes);
            bytes.erase(start, (size_t)random.nextInt(32));
            break;
        }
        case 4: // duplicate a range
        {
            const auto start = position(bytes);
            const auto piece = bytes.substr(start, (size_t)random.nextInt(64));
            bytes.insert(position(bytes), piece);
            break;
        }
        case 5: // truncate
            bytes.resize(position(bytes));
            break;
        default: // overwrite four bytes with a random number (hits the chunk's header fields)
        {
            const auto start = random.nextBool() ? (size_t)(random.nextInt(3) * 4) : position(bytes);
            const auto value = (juce::uint32)random.nextInt();
            for (size_t b = 0; b < 4 && start + b < bytes.size(); ++b)
                bytes[start + b] = (char)((value >> (8 * b)) & 0xff);
            break;
        }
        }
    }

    juce::Random random;
};

// Text on which the framework's XML reader (JUCE 7.0.5) would hang or recurse without bound: a
// processing instruction after the declaration, a DTD, or more elements than the plug-in accepts.
// The plug-in must reject such text; the oracle below must not hand it to the framework either.
bool trapsTheFrameworkReader(const juce::String& text)
{
    auto body = text.trimStart();
    if (body.startsWith("<?xml"))
        body = body.fromFirstOccurrenceOf("?>", false, false);
    return body.contains("<?") || body.containsIgnoreCase("<!DOCTYPE") ||
           text.retainCharacters("<").length() > 1000;
}

// Valid UTF-8 up to the first 0 byte, as text; nothing when the bytes are not UTF-8, which the
// framework's strings cannot hold safely and the plug-in must reject.
std::optional<juce::String> utf8Text(const char* bytes, int size)
{
    size = (int)(std::find(bytes, bytes + size, '\0') - bytes);
    if (!juce::CharPointer_UTF8::isValidString(bytes, size))
        return std::nullopt;
    return juce::String::fromUTF8(bytes, size);
}

// What the framework's getXmlFromBinary would hand to its XML reader, if anything.
std::optional<juce::String> chunkTextAsTheFrameworkReadsIt(const juce::MemoryBlock& chunk)
{
    const auto size = (int)chunk.getSize();
    if (size <= 8 || juce::ByteOrder::littleEndianInt(chunk.getData()) != 0x21324356)
        return std::nullopt;
    const auto length = (int)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(chunk.getData(), 4));
    if (length <= 0)
        return std::nullopt;
    return utf8Text((const char*)chunk.getData() + 8, juce::jmin(size - 8, length));
}

bool isParameterTreeRoot(const juce::XmlElement* xml)
{
    return xml != nullptr && xml->getTagName().equalsIgnoreCase(Parameters::treeType.toString());
}

void expectEveryParameterFiniteAndInRange(const juce::AudioProcessorValueTreeState& state, int iteration)
{
    for (const auto& id : ParameterIds::registrationOrder)
    {
        const auto value = state.getRawParameterValue(id)->load();
        const auto range = state.getParameter(id)->getNormalisableRange();
        ASSERT_TRUE(std::isfinite(value)) << id << " at iteration " << iteration;
        ASSERT_GE(value, range.start) << id << " at iteration " << iteration;
        ASSERT_LE(value, range.end) << id << " at iteration " << iteration;
    }
}

juce::MemoryBlock typicalChunk(AudioPluginAudioProcessor& processor)
{
    auto& state = processor.getValueTreeState();
    for (const auto& [id, text] : distinctValues(0.4f))
        state.getParameter(id)->setValueNotifyingHost(
            state.getParameter(id)->convertTo0to1(text.getFloatValue()));
    processor.getPresetManager().setCurrentPreset("Seed");
    juce::MemoryBlock chunk;
    processor.getStateInformation(chunk);
    return chunk;
}
} // namespace

// A plug-in whose preset folders are scratch folders of the test's own.
class FuzzedProcessor : public ::testing::Test
{
  protected:
    ScopedPresetEnvironment environment;
    const std::unique_ptr<AudioPluginAudioProcessor> owner =
        std::make_unique<AudioPluginAudioProcessor>(); // too big for the stack
    AudioPluginAudioProcessor& processor = *owner;
    juce::AudioProcessorValueTreeState& state = processor.getValueTreeState();
    PresetManager& manager = processor.getPresetManager();
};
using StateChunkFuzz = FuzzedProcessor;
using PresetFileFuzz = FuzzedProcessor;

TEST_F(StateChunkFuzz, MutatedChunksNeverCrashAndRejectedOnesChangeNothing)
{
    const auto seedChunk = typicalChunk(processor);

    Mutator mutator(0x5eed1);
    int accepted = 0;
    constexpr int iterations = 20000;
    for (int i = 0; i < iterations; ++i)
    {
        const auto input = mutator.mutate(seedChunk);
        const auto valuesBefore = parameterValues(state);
        const auto nameBefore = manager.getCurrentPreset();

        processor.setStateInformation(input.getData(), (int)input.getSize());

        expectEveryParameterFiniteAndInRange(state, i);
        const auto text = chunkTextAsTheFrameworkReadsIt(input);
        const auto parsed =
            text.has_value() && !trapsTheFrameworkReader(*text) ? juce::parseXML(*text) : nullptr;
        if (!isParameterTreeRoot(parsed.get()))
        {
            ASSERT_EQ(parameterValues(state), valuesBefore) << "iteration " << i;
            ASSERT_EQ(manager.getCurrentPreset(), nameBefore) << "iteration " << i;
            continue;
        }
        if (manager.getCurrentPreset() != nameBefore)
        {
            ASSERT_EQ(manager.getCurrentPreset(), parsed->getStringAttribute("presetName"))
                << "iteration " << i;
        }
        accepted += parameterValues(state) != valuesBefore || manager.getCurrentPreset() != nameBefore;
    }
    // The mutations must leave enough inputs intact to exercise the restoring path as well.
    EXPECT_GT(accepted, iterations / 20);
}

TEST_F(PresetFileFuzz, MutatedFilesNeverCrashAndRejectedOnesChangeNothing)
{
    typicalChunk(processor);
    ASSERT_TRUE(manager.savePreset("Seed"));
    const auto user = manager.getFolders().user;
    juce::MemoryBlock seedFile;
    ASSERT_TRUE(user.getChildFile("Seed.preset").loadFileAsData(seedFile));
    const auto target = user.getChildFile("Fuzzed.preset");

    Mutator mutator(0x5eed2);
    int loaded = 0;
    constexpr int iterations = 1500;
    for (int i = 0; i < iterations; ++i)
    {
        const auto input = mutator.mutate(seedFile);
        ASSERT_TRUE(target.replaceWithData(input.getData(), input.getSize()));
        manager.setCurrentPreset("Before");
        const auto valuesBefore = parameterValues(state);

        const bool ok = manager.loadPreset("Fuzzed");

        expectEveryParameterFiniteAndInRange(state, i);
        EXPECT_EQ(manager.getCurrentPreset(), ok ? "Fuzzed" : "Before") << "iteration " << i;
        if (!ok)
        {
            ASSERT_EQ(parameterValues(state), valuesBefore) << "iteration " << i;
        }
        const auto text = utf8Text((const char*)input.getData(), (int)input.getSize());
        if (!text.has_value() || trapsTheFrameworkReader(*text))
        {
            ASSERT_FALSE(ok) << "iteration " << i;
        }
        else if (ok)
        {
            ASSERT_NE(juce::parseXML(*text), nullptr) << "iteration " << i << ": loaded what does not parse";
        }
        loaded += ok;
    }
    EXPECT_GT(loaded, iterations / 20);
    EXPECT_EQ(manager.getUserPresets(), (juce::StringArray{"Fuzzed", "Seed"}));
}
