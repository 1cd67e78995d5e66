/*
 * Reads the module's factory through raw VST3 interfaces and compares what it reports with
 * HostExpectations. Vst3Library loads the module, enters it and fetches the factory; classIdBytes
 * turns the expected ID words into this platform's byte order for comparison. One test walks the
 * class records in their narrow and UTF-16 forms, then creates an object of each class. The other
 * opens the module twice to check that both users get one factory and that each can leave in turn.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include <array>
#include <cstring>

#include "HostExpectations.h"
#include "Vst3Library.h"

// The factory as a VST3 host reads it from the module it opened itself.
namespace
{
namespace Expected = HostExpectations;

// The 16 bytes of a class ID as the VST3 SDK lays them out on this platform: on Windows the
// first two words are COM-ordered (word 1 little-endian, word 2 as two little-endian halves, upper
// first), elsewhere big-endian. The last eight bytes are the manufacturer and plug-in codes.
std::array<juce::uint8, 16> classIdBytes(juce::uint32 word1, juce::uint32 word2)
{
    std::array<juce::uint8, 16> bytes{};
#if JUCE_WINDOWS
    // With word 1 0xABCDEF01 and word 2 0x9182FAEB, bytes 0 to 3 become 01 EF CD AB and bytes 4 to
    // 7 become 82 91 EB FA.
    for (int i = 0; i < 4; ++i)
        bytes[(size_t)i] = (juce::uint8)(word1 >> (8 * i));
    bytes[4] = (juce::uint8)(word2 >> 16);
    bytes[5] = (juce::uint8)(word2 >> 24);
    bytes[6] = (juce::uint8)word2;
    bytes[7] = (juce::uint8)(word2 >> 8);
#else
    // The same words give AB CD EF 01 91 82 FA EB here, most significant byte first.
    for (int i = 0; i < 4; ++i)
    {
        bytes[(size_t)i] = (juce::uint8)(word1 >> (24 - 8 * i));
        bytes[(size_t)(4 + i)] = (juce::uint8)(word2 >> (24 - 8 * i));
    }
#endif
    // The array also holds a terminating zero, which must stay out: 8 + 8 bytes fill the ID
    // exactly.
    std::memcpy(bytes.data() + 8, Expected::classIdCodes, 8);
    return bytes;
}

// The text must end in a zero, since no length is passed.
juce::String fromUtf16(const Steinberg::char16* text)
{
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}
} // namespace

TEST(Vst3Factory, ListsThreeClassesWithTheirIdsBytesAndInfo)
{
    Vst3Library module;
    ASSERT_TRUE(module.opened) << module.loadError;
    ASSERT_TRUE(module.initialised);
    ASSERT_NE(module.factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_EQ(juce::String(factoryInfo.vendor), Expected::vendor);
    EXPECT_STREQ(factoryInfo.url, "");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, (Steinberg::int32)Steinberg::PFactoryInfo::kUnicode);

    // A successful queryInterface adds a reference of its own, separate from the one Vst3Library
    // holds, hence the release at the end of the test.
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
        // The comparison of all 16 bytes covers these too; this one shows whether a mismatch lies
        // in the codes or in the words before them.
        EXPECT_EQ(std::memcmp(info.cid + 8, Expected::classIdCodes, 8), 0)
            << "manufacturer and plug-in codes";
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
        EXPECT_EQ(fromUtf16(wide.version), Expected::version);
    }
    // Indices run from 0 to 2, so 3 is the first one the factory must refuse.
    EXPECT_NE(factory3->getClassInfo2(Expected::vst3ClassCount, nullptr), Steinberg::kResultOk);

    // Each class can be created, as a host creates the component, the controller and the
    // compatibility object.
    for (int index = 0; index < Expected::vst3ClassCount; ++index)
    {
        Steinberg::PClassInfo2 info;
        factory3->getClassInfo2(index, &info);
        Steinberg::FUnknown* object = nullptr;
        // FUnknown is the base of every VST3 interface, so one request fits all three classes. The
        // object arrives with a reference that the loop gives back.
        EXPECT_EQ(factory3->createInstance(info.cid, Steinberg::FUnknown::iid, (void**)&object),
                  Steinberg::kResultOk)
            << index;
        ASSERT_NE(object, nullptr) << index;
        object->release();
    }
    factory3->release();
}

TEST(Vst3Factory, ModuleFunctionsReturnTrueAndTheFactoryIsShared)
{
    Vst3Library first;
    ASSERT_NE(first.factory, nullptr) << first.loadError;
    EXPECT_TRUE(first.initialised);
    {
        Vst3Library second;
        ASSERT_NE(second.factory, nullptr);
        EXPECT_EQ(first.factory, second.factory) << "the factory is built once and handed out again";
        // Released and exited by hand so the exit result can be checked. Both calls clear their
        // member, so the destructor repeats neither.
        second.releaseFactory();
        EXPECT_TRUE(second.exitModule());
    }
    // The first user's factory outlives the second user's release.
    EXPECT_EQ(first.factory->countClasses(), Expected::vst3ClassCount);
    // The factory lives in the module, so its reference goes before the exit function runs.
    first.releaseFactory();
    EXPECT_TRUE(first.exitModule());
}
