#include <dlfcn.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "BuiltModules.h"
#include "HostExpectations.h"

// The built modules, loaded as hosts load them.
namespace
{
const juce::File vst3Bundle = BuiltModules::vst3Bundle();
const juce::File lv2Bundle = BuiltModules::lv2Bundle();
using BuiltModules::lv2Uri;
namespace Expected = HostExpectations;

// The 16 bytes of a class ID as the VST3 SDK lays them out on this platform: on Windows the
// first two words are COM-ordered (little-endian), elsewhere every word is big-endian.
std::array<juce::uint8, 16> classIdBytes(juce::uint32 word1, juce::uint32 word2)
{
    std::array<juce::uint8, 16> bytes{};
    auto bigEndian = [&bytes](int offset, juce::uint32 word)
    {
        for (int i = 0; i < 4; ++i)
            bytes[(size_t)(offset + i)] = (juce::uint8)(word >> (24 - 8 * i));
    };
#if JUCE_WINDOWS
    for (int i = 0; i < 4; ++i)
        bytes[(size_t)i] = (juce::uint8)(word1 >> (8 * i));
    bytes[4] = (juce::uint8)(word2 >> 16);
    bytes[5] = (juce::uint8)(word2 >> 24);
    bytes[6] = (juce::uint8)word2;
    bytes[7] = (juce::uint8)(word2 >> 8);
#else
    bigEndian(0, word1);
    bigEndian(4, word2);
#endif
    bigEndian(8, 0x516e6d6b);  // "Qnmk"
    bigEndian(12, 0x4372766e); // "Crvn"
    return bytes;
}

juce::String fromUtf16(const Steinberg::char16* text)
{
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// The VST3 module opened directly, for what the framework's host does not expose (factory bytes).
class Vst3Module
{
  public:
    Vst3Module()
    {
        const auto binary = vst3Bundle.getChildFile("Contents/x86_64-linux/Corvane.so");
        handle = dlopen(binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using EntryFunction = bool (*)(void*);
        if (auto entry = (EntryFunction)dlsym(handle, "ModuleEntry"))
            entered = entry(handle);
        using FactoryFunction = Steinberg::IPluginFactory* (*)();
        if (auto getFactory = (FactoryFunction)dlsym(handle, "GetPluginFactory"))
            factory = getFactory();
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();
        using ExitFunction = bool (*)();
        if (entered)
            if (auto exit = (ExitFunction)dlsym(handle, "ModuleExit"))
                exit();
        if (handle != nullptr)
            dlclose(handle);
    }

    void* handle = nullptr;
    bool entered = false;
    Steinberg::IPluginFactory* factory = nullptr;
};

using BuiltModules::instantiate;
} // namespace

TEST(Vst3Module, FactoryListsThreeClassesWithTheirIdsBytesAndInfo)
{
    Vst3Module module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    ASSERT_TRUE(module.entered);
    ASSERT_NE(module.factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_EQ(juce::String(factoryInfo.vendor), Expected::vendor);
    EXPECT_STREQ(factoryInfo.url, "");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, (Steinberg::int32)Steinberg::PFactoryInfo::kUnicode);

    Steinberg::IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ(module.factory->queryInterface(Steinberg::IPluginFactory3::iid, (void**)&factory3),
              Steinberg::kResultOk);

    ASSERT_EQ(module.factory->countClasses(), Expected::vst3ClassCount);
    for (int index = 0; index < Expected::vst3ClassCount; ++index)
    {
        const auto& expected = Expected::vst3Classes[index];
        SCOPED_TRACE(expected.category);
        Steinberg::PClassInfo2 info;
        ASSERT_EQ(factory3->getClassInfo2(index, &info), Steinberg::kResultOk);
        const auto bytes = classIdBytes(expected.word1, expected.word2);
        EXPECT_EQ(std::memcmp(info.cid, bytes.data(), 16), 0);
        EXPECT_EQ(std::memcmp(info.cid + 8, Expected::classIdCodes, 8), 0);
        EXPECT_STREQ(info.category, expected.category);
        EXPECT_EQ(juce::String(info.name), Expected::pluginName);
        EXPECT_STREQ(info.subCategories, expected.subCategories);
        EXPECT_EQ(juce::String(info.vendor), Expected::vendor);
        EXPECT_EQ(juce::String(info.version), Expected::version);
        EXPECT_STREQ(info.sdkVersion, kVstVersionString);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_EQ(info.cardinality, Expected::vst3ClassCardinality);

        Steinberg::PClassInfoW wide;
        ASSERT_EQ(factory3->getClassInfoUnicode(index, &wide), Steinberg::kResultOk);
        EXPECT_EQ(std::memcmp(wide.cid, bytes.data(), 16), 0);
        EXPECT_EQ(fromUtf16(wide.name), Expected::pluginName);
        EXPECT_EQ(fromUtf16(wide.vendor), Expected::vendor);
    }
    EXPECT_NE(factory3->getClassInfo2(Expected::vst3ClassCount, nullptr), Steinberg::kResultOk);

    // The compatibility class can be created and declares no older classes.
    Steinberg::PClassInfo2 compatibility;
    factory3->getClassInfo2(2, &compatibility);
    Steinberg::FUnknown* object = nullptr;
    EXPECT_EQ(factory3->createInstance(compatibility.cid, Steinberg::FUnknown::iid, (void**)&object),
              Steinberg::kResultOk);
    ASSERT_NE(object, nullptr);
    object->release();
    factory3->release();
}

TEST(Vst3Module, HostSeesIdentityParametersAndThePluginsBypassAsItsBypass)
{
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    auto instance = instantiate(format, vst3Bundle.getFullPathName(), 48000.0, 512, &description);
    ASSERT_NE(instance, nullptr);

    EXPECT_EQ(description.name, Expected::pluginName);
    EXPECT_EQ(description.manufacturerName, Expected::vendor);
    EXPECT_EQ(description.version, Expected::version);
    EXPECT_EQ(description.category, Expected::category);
    EXPECT_FALSE(description.isInstrument);
    EXPECT_EQ(description.numInputChannels, Expected::inputChannels);
    EXPECT_EQ(description.numOutputChannels, Expected::outputChannels);

    const auto& parameters = instance->getParameters();
    ASSERT_EQ(parameters.size(), Expected::vst3ParameterCount);
    for (int i = 0; i < Expected::parameterCount; ++i)
    {
        const auto& id = Expected::parameterIds[i];
        SCOPED_TRACE(id);
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*>(parameters[i]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->getName(1024), id);
        EXPECT_EQ(hosted->getParameterID(), juce::String(Expected::vst3ParameterId(id)));
        EXPECT_NE(hosted->getParameterID(), juce::String(Expected::wrapperBypassParameterId));
    }
    // The framework's host takes the parameter flagged kIsBypass as the host's bypass.
    EXPECT_EQ(instance->getBypassParameter(), parameters[Expected::bypassIndex]);

    // One unnamed program: the wrapper publishes no program list and no program-change
    // parameter for it, so the framework's host sees no programs at all.
    EXPECT_EQ(instance->getNumPrograms(), 0);
    EXPECT_FALSE(instance->acceptsMidi());
    EXPECT_FALSE(instance->producesMidi());
    EXPECT_TRUE(instance->hasEditor());

    // The plug-in reports its latency when prepared; the wrapper tells the host through
    // restartComponent, delivered on the message thread.
    const int latency = Expected::latencySamplesAt(48000.0);
    instance->prepareToPlay(48000.0, 512);
    for (int wait = 0; wait < 50 && instance->getLatencySamples() != latency; ++wait)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(instance->getLatencySamples(), latency);
    instance->releaseResources();
}

TEST(Vst3Module, ParameterTextsAsTheHostShowsThem)
{
    juce::VST3PluginFormat format;
    auto instance = instantiate(format, vst3Bundle.getFullPathName(), 48000.0, 512);
    ASSERT_NE(instance, nullptr);
    const auto& parameters = instance->getParameters();
    ASSERT_GE(parameters.size(), Expected::parameterCount);

    for (int i = 0; i < Expected::parameterCount; ++i)
        EXPECT_EQ(parameters[i]->getText(parameters[i]->getDefaultValue(), 1024), Expected::defaultTexts[i])
            << Expected::parameterIds[i];
    for (const auto& c : Expected::parameterTexts)
        EXPECT_EQ(parameters[c.index]->getText(c.normalised, 1024), c.text)
            << Expected::parameterIds[c.index] << " at " << c.normalised;
}

// The host's bypass button and the plug-in's own "Bypass" are one parameter, in both formats (the
// LV2 host's bypass is the port designated lv2:enabled, which the framework's host turns back into
// a bypass parameter).
TEST(BothModules, HostBypassIsThePluginsOwnBypass)
{
    for (const auto format : {BuiltModules::Format::vst3, BuiltModules::Format::lv2})
    {
        SCOPED_TRACE(BuiltModules::nameOf(format));
        auto instance = BuiltModules::load(format, 48000.0, 256);
        ASSERT_NE(instance, nullptr);
        auto* hostBypass = instance->getBypassParameter();
        ASSERT_NE(hostBypass, nullptr);
        int named = 0;
        for (auto* parameter : instance->getParameters())
            named += parameter->getName(64) == "Bypass" ? 1 : 0;
        EXPECT_EQ(named, 1) << "parameters named Bypass";
        EXPECT_EQ(hostBypass->getName(64), "Bypass");

        for (const float value : {1.0f, 0.0f, 1.0f})
        {
            hostBypass->setValueNotifyingHost(value);
            EXPECT_EQ(BuiltModules::parameterNamed(*instance, "Bypass")->getValue(), value);
            if (format == BuiltModules::Format::vst3)
                EXPECT_EQ(hostBypass->getText(value, 64), value > 0.5f ? "On" : "Off");
        }
    }
}

TEST(Lv2Module, LoadsAndRunsAudioKeepingLengthAndChannels)
{
    juce::LV2PluginFormat format;
    const auto uris = format.searchPathsForPlugins(
        juce::FileSearchPath(lv2Bundle.getParentDirectory().getFullPathName()), true, false);
    // The host sees this build's bundle and nothing installed on the machine.
    ASSERT_EQ(uris, juce::StringArray(lv2Uri)) << uris.joinIntoString(", ");

    juce::PluginDescription description;
    auto instance = instantiate(format, lv2Uri, 44100.0, 512, &description);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(description.name, Expected::pluginName);
    EXPECT_EQ(description.manufacturerName, Expected::vendor);
    EXPECT_GE(instance->getParameters().size(), Expected::parameterCount);

    instance->setPlayConfigDetails(2, 2, 44100.0, 512);
    instance->prepareToPlay(44100.0, 512);
    juce::AudioBuffer<float> buffer(2, 512);
    juce::MidiBuffer midi;
    juce::Random random(7);
    float energy = 0.0f;
    for (int block = 0; block < 20; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
                buffer.setSample(c, n, random.nextFloat() - 0.5f);
        instance->processBlock(buffer, midi);
        ASSERT_EQ(buffer.getNumChannels(), 2);
        ASSERT_EQ(buffer.getNumSamples(), 512);
        for (int c = 0; c < 2; ++c)
            for (int n = 0; n < 512; ++n)
            {
                ASSERT_TRUE(std::isfinite(buffer.getSample(c, n)));
                energy += buffer.getSample(c, n) * buffer.getSample(c, n);
            }
    }
    EXPECT_GT(energy, 1.0f) << "the plug-in passes audio through";
    instance->releaseResources();
}
