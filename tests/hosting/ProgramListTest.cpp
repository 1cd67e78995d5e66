#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <pluginterfaces/vst/ivstunits.h>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "RawVst3Host.h"

// The plug-in's single program as hosts list it. VST3 hosts read the program list of the unit
// information (the SDK's validator refuses a program without a name); LV2 hosts list the bundle's
// presets, which are the factory presets only, never the program.
namespace
{
using namespace Steinberg;

// The program lists of one unit-information interface: their names and their programs' names.
struct ProgramLists
{
    juce::StringArray listNames;
    juce::StringArray programNames;
    int rootUnitsProgramList = -1;
};

juce::String fromUtf16(const Vst::String128 text)
{
    return juce::String(
        juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(text)));
}

ProgramLists programListsOf(Vst::IUnitInfo& units)
{
    ProgramLists lists;
    Vst::UnitInfo root{};
    if (units.getUnitInfo(0, root) == kResultOk && root.id == Vst::kRootUnitId)
        lists.rootUnitsProgramList = root.programListId;
    for (int32 list = 0; list < units.getProgramListCount(); ++list)
    {
        Vst::ProgramListInfo info{};
        if (units.getProgramListInfo(list, info) != kResultOk)
            continue;
        lists.listNames.add(fromUtf16(info.name));
        for (int32 program = 0; program < info.programCount; ++program)
        {
            Vst::String128 name{};
            EXPECT_EQ(units.getProgramName(info.id, program, name), kResultOk);
            lists.programNames.add(fromUtf16(name));
        }
        if (list == 0)
            EXPECT_EQ(lists.rootUnitsProgramList, info.id) << "the root unit names the list";
    }
    return lists;
}

void expectOneNamedProgram(const ProgramLists& lists)
{
    EXPECT_EQ(lists.listNames.size(), 1);
    EXPECT_EQ(lists.programNames, juce::StringArray("Corvane"));
}

// The component the framework's VST3 host made, as the host hands it to a client of its own.
struct ComponentOf : juce::ExtensionsVisitor
{
    void visitVST3Client(const VST3Client& client) override { component = client.getIComponentPtr(); }
    void* component = nullptr;
};
} // namespace

TEST(ProgramList, Vst3ComponentAndControllerListOneProgramNamedAfterThePlugin)
{
    // The component, through the framework's VST3 hosting.
    auto instance = BuiltModules::loadVst3(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    ComponentOf hosted;
    instance->getExtensions(hosted);
    auto* const hostedUnits = RawVst3Host::queried<Vst::IUnitInfo>(static_cast<FUnknown*>(hosted.component));
    ASSERT_NE(hostedUnits, nullptr);
    {
        SCOPED_TRACE("component in the framework's host");
        expectOneNamedProgram(programListsOf(*hostedUnits));
    }
    hostedUnits->release();

    // The edit controller, which is what hosts and the SDK's validator ask, after a preset has set
    // another preset name: the program's name stays the same.
    Vst3Library module;
    ASSERT_TRUE(module.opened) << module.loadError;
    RawVst3Host::NamedHost host("Corvane test host");
    RawVst3Host::RecordingHandler handler;
    RawVst3Host::ConnectedPlugin plugin(module, host, handler);
    ASSERT_TRUE(plugin.ready);
    auto* const controllerUnits = RawVst3Host::queried<Vst::IUnitInfo>(plugin.controller);
    ASSERT_NE(controllerUnits, nullptr);
    {
        SCOPED_TRACE("edit controller");
        expectOneNamedProgram(programListsOf(*controllerUnits));
    }
    const auto chunk = HostDrive::chunkFromPresetFile(
        juce::File(CORVANE_FACTORY_PRESET_DIR).getChildFile("Vocal Plate.preset"));
    ASSERT_EQ(plugin.component->setState(RawVst3Host::streamOf(chunk)), kResultOk);
    ASSERT_EQ(plugin.controller->setComponentState(RawVst3Host::streamOf(chunk)), kResultOk);
    {
        SCOPED_TRACE("edit controller after a preset");
        expectOneNamedProgram(programListsOf(*controllerUnits));
    }
    controllerUnits->release();
}

TEST(ProgramList, Lv2ListsTheFactoryPresetsAndNotTheProgram)
{
    auto instance = BuiltModules::loadLv2(48000.0, 512);
    ASSERT_NE(instance, nullptr);
    juce::StringArray factory;
    for (const auto& preset :
         juce::File(CORVANE_FACTORY_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.preset"))
        factory.add(preset.getFileNameWithoutExtension());
    juce::StringArray listed;
    for (int program = 0; program < instance->getNumPrograms(); ++program)
        listed.add(instance->getProgramName(program));
    factory.sort(false);
    listed.sort(false);
    EXPECT_EQ(listed, factory);
    EXPECT_FALSE(listed.contains("Corvane"));
}
