/*
 * Loads the module through its raw entry points, without the framework's hosting, and compares
 * what its factory reports with the shared host expectations. A small owner class pairs each load
 * with its initialisation, factory reference, exit and unload, and lets a test take the closing
 * steps early to see their results. One test walks through the class list and creates an object of
 * each class. The other loads the module twice in one process to check that both users get the
 * same factory and can leave independently.
 */
#include <windows.h>

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>

#include "WindowsModule.h"
#include "tests/hosting/HostExpectations.h"

// The factory as a Windows VST3 host reads it: LoadLibrary, InitDll, GetPluginFactory.
namespace
{
// The 16 bytes of a class ID as the VST3 SDK lays them out on Windows (COM order): word 1
// little-endian, word 2 as two little-endian halves, upper first; words 3 and 4 big-endian.
std::array<juce::uint8, 16> classIdBytes(juce::uint32 word1, juce::uint32 word2)
{
    // For example, word 1 = 0x11223344 gives 44 33 22 11, and word 2 = 0x55667788 gives 66 55 88
    // 77. The last 8 bytes are the same for every class and are copied as they stand.
    std::array<juce::uint8, 16> bytes{};
    for (int i = 0; i < 4; ++i)
        bytes[(size_t)i] = (juce::uint8)(word1 >> (8 * i));
    bytes[4] = (juce::uint8)(word2 >> 16);
    bytes[5] = (juce::uint8)(word2 >> 24);
    bytes[6] = (juce::uint8)word2;
    bytes[7] = (juce::uint8)(word2 >> 8);
    std::memcpy(bytes.data() + 8, HostExpectations::classIdCodes, 8);
    return bytes;
}

juce::String fromUtf16(const Steinberg::char16* text)
{
    // Both types are 16-bit code units and the cast only changes the name. The text is read up to
    // its terminator.
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

// Owns one load of the module and one factory reference. After a failed load, or when an entry
// point is not found, the members keep false and null, so tests assert on them before going on.
class LoadedModule
{
  public:
    LoadedModule() : handle(LoadLibraryW(WindowsModule::binary().getFullPathName().toWideCharPointer()))
    {
        if (handle == nullptr)
            return;
        using ModuleFunction = bool(PLUGIN_API*)();
        // The module's initialisation runs before the factory is asked for.
        if (auto init =
                reinterpret_cast<ModuleFunction>(reinterpret_cast<void*>(GetProcAddress(handle, "InitDll"))))
            initialised = init();
        using FactoryFunction = Steinberg::IPluginFactory*(PLUGIN_API*)();
        if (auto getFactory = reinterpret_cast<FactoryFunction>(
                reinterpret_cast<void*>(GetProcAddress(handle, "GetPluginFactory"))))
            factory = getFactory();
    }

    ~LoadedModule()
    {
        // The order matters: the factory's code lies in the module, so its reference is given back
        // first, then the module is told to exit, and only then is it unloaded.
        releaseFactory();
        exitModule();
        if (handle != nullptr)
            FreeLibrary(handle);
    }

    void releaseFactory()
    {
        if (factory != nullptr)
            factory->release();
        // Cleared so that the destructor, which calls this again, does not release the same
        // reference twice.
        factory = nullptr;
    }

    // ExitDll's answer; false when the module was not initialised or has no ExitDll.
    bool exitModule()
    {
        using ModuleFunction = bool(PLUGIN_API*)();
        const auto exit =
            reinterpret_cast<ModuleFunction>(reinterpret_cast<void*>(GetProcAddress(handle, "ExitDll")));
        // The exit function is called only after a successful initialisation, and clearing the
        // flag keeps a second call, such as the destructor's, from running it again.
        const bool result = initialised && exit != nullptr && exit();
        initialised = false;
        return result;
    }

    HMODULE handle;
    bool initialised = false;
    Steinberg::IPluginFactory* factory = nullptr;
};
} // namespace

TEST(WindowsVst3Factory, ListsThreeClassesWithTheirIdsBytesAndInfo)
{
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << GetLastError();
    ASSERT_TRUE(module.initialised);
    ASSERT_NE(module.factory, nullptr);

    Steinberg::PFactoryInfo factoryInfo;
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), Steinberg::kResultOk);
    EXPECT_EQ(juce::String(factoryInfo.vendor), HostExpectations::vendor);
    EXPECT_STREQ(factoryInfo.url, "");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, (Steinberg::int32)Steinberg::PFactoryInfo::kUnicode);

    // The query adds a reference of its own, which is given back at the end of the test,
    // separately from the one the module object holds.
    Steinberg::IPluginFactory3* factory3 = nullptr;
    ASSERT_EQ(module.factory->queryInterface(Steinberg::IPluginFactory3::iid, (void**)&factory3),
              Steinberg::kResultOk);

    const auto classCount = HostExpectations::vst3ClassCount;
    ASSERT_EQ(module.factory->countClasses(), classCount);
    for (int index = 0; index < classCount; ++index)
    {
        const auto& expected = HostExpectations::vst3Classes[index];
        SCOPED_TRACE(expected.category);
        Steinberg::PClassInfo2 info;
        ASSERT_EQ(factory3->getClassInfo2(index, &info), Steinberg::kResultOk);
        // The narrow and the wide class info must both carry these same 16 bytes.
        const auto bytes = classIdBytes(expected.word1, expected.word2);
        EXPECT_EQ(std::memcmp(info.cid, bytes.data(), 16), 0);
        EXPECT_STREQ(info.category, expected.category);
        EXPECT_EQ(juce::String(info.name), HostExpectations::pluginName);
        EXPECT_STREQ(info.subCategories, expected.subCategories);
        EXPECT_EQ(juce::String(info.vendor), HostExpectations::vendor);
        EXPECT_EQ(juce::String(info.version), HostExpectations::version);
        EXPECT_STREQ(info.sdkVersion, kVstVersionString);
        EXPECT_EQ(info.classFlags, 0u);
        EXPECT_EQ(info.cardinality, HostExpectations::vst3ClassCardinality);

        Steinberg::PClassInfoW wide;
        ASSERT_EQ(factory3->getClassInfoUnicode(index, &wide), Steinberg::kResultOk);
        EXPECT_EQ(std::memcmp(wide.cid, bytes.data(), 16), 0);
        EXPECT_EQ(fromUtf16(wide.name), HostExpectations::pluginName);
        EXPECT_EQ(fromUtf16(wide.vendor), HostExpectations::vendor);
        EXPECT_EQ(fromUtf16(wide.version), HostExpectations::version);
    }
    // The first index past the end must be refused, and without writing to the null result
    // pointer.
    EXPECT_NE(factory3->getClassInfo2(classCount, nullptr), Steinberg::kResultOk);

    // Each class can be created; the compatibility object declares no older classes.
    for (int index = 0; index < classCount; ++index)
    {
        Steinberg::PClassInfo2 info;
        factory3->getClassInfo2(index, &info);
        Steinberg::FUnknown* object = nullptr;
        EXPECT_EQ(factory3->createInstance(info.cid, Steinberg::FUnknown::iid, (void**)&object),
                  Steinberg::kResultOk)
            << index;
        // Stops the test before the release below could go through a null pointer.
        ASSERT_NE(object, nullptr) << index;
        object->release();
    }
    factory3->release();
}

TEST(WindowsVst3Factory, ModuleFunctionsReturnTrueAndTheFactoryIsShared)
{
    // Windows maps a DLL once per process and counts its loads, so the second object below gets
    // the same image, and the module sees two initialisations and two exits.
    LoadedModule first;
    ASSERT_NE(first.factory, nullptr);
    EXPECT_TRUE(first.initialised);
    {
        LoadedModule second;
        ASSERT_NE(second.factory, nullptr);
        EXPECT_EQ(first.factory, second.factory) << "the factory is built once and handed out again";
        // Released by hand before the exit call, in the destructor's order. The destructor then
        // has only the library left to free.
        second.releaseFactory();
        EXPECT_TRUE(second.exitModule());
    }
    // The first user's factory outlives the second user's release.
    EXPECT_EQ(first.factory->countClasses(), HostExpectations::vst3ClassCount);
    first.releaseFactory();
    // The last exit must succeed too, after the second user has already made its own.
    EXPECT_TRUE(first.exitModule());
}
