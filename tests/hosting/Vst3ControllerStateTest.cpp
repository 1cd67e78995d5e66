#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <thread>
#include <vector>

#include "HostDrive.h"
#include "HostExpectations.h"
#include "RawVst3Host.h"

// The module's component and edit controller driven as a VST3 host restores a state (Ardour's
// VST3PI::load_state, the framework's own host): the component's setState, then the controller's
// setComponentState, after which the host reads the controller's values. The host's component
// handler records every restartComponent: Ardour 7.3 keeps a lock of its own around
// setComponentState and takes it again in restartComponent, so it waits for ever when the
// controller asks for a restart before setComponentState has returned; it reads the values itself
// after a successful setComponentState instead. Other hosts (the framework's own, loading a preset
// file) read the values only when asked to by that restart.
namespace
{
using namespace Steinberg;
using namespace RawVst3Host;

// A preset's plain values normalised as the plug-in's parameters normalise them (their ranges and
// skews), by VST3 parameter ID: what the controller must show once it has taken the preset's state.
struct Range
{
    const char* id;
    double minimum, maximum, skew;
};
constexpr Range ranges[]{
    {"Bypass", 0, 1, 1},
    {"Input Gain", -18, 18, 1},
    {"Output Gain", -18, 18, 1},
    {"Time", 0, 6, 1},
    {"Mix", 0, 1, 1},
    {"Plate", 0, 4, 1},
    {"Width", 0, 2, 1},
    {"Pre Delay", 0, 500, 0.2},
    {"Lowpass", 20, 20000, 0.229905},
    {"Highpass", 20, 20000, 0.229905},
    {"Modulate", 0, 1, 1},
    {"Drive", 1, 50, 1},
};

std::vector<std::pair<Vst::ParamID, double>> normalisedValuesOf(const juce::File& preset)
{
    std::vector<std::pair<Vst::ParamID, double>> values;
    const auto xml = juce::parseXML(preset);
    for (const auto& range : ranges)
        if (auto* element = xml != nullptr ? xml->getChildByAttribute("id", range.id) : nullptr)
        {
            const double plain = element->getDoubleAttribute("value");
            const double proportion = (plain - range.minimum) / (range.maximum - range.minimum);
            values.emplace_back(HostExpectations::vst3ParameterId(range.id),
                                std::pow(proportion, range.skew));
        }
    return values;
}
} // namespace

// What each host gets from the plug-in while the controller takes a state: whether the framework's
// restart request reaches it before setComponentState returns.
struct HostCase
{
    const char* name;
    bool restartInsideTheCall;
};

void PrintTo(const HostCase& host, std::ostream* out)
{
    *out << host.name;
}

class Vst3ControllerState : public testing::TestWithParam<HostCase>
{
};

TEST_P(Vst3ControllerState, TakesEachPresetsStateAndReportsSuccessCallingTheHostBackOnlyWhereItCopes)
{
    Vst3Library module;
    ASSERT_TRUE(module.opened) << module.loadError;
    ASSERT_NE(module.factory, nullptr);
    NamedHost host(GetParam().name);
    RecordingHandler handler;
    ConnectedPlugin plugin(module, host, handler);
    ASSERT_TRUE(plugin.ready);

    const auto presets =
        juce::File(CORVANE_FACTORY_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.preset");
    ASSERT_GE(presets.size(), 20);
    int changedValues = 0;
    for (const auto& preset : presets)
    {
        SCOPED_TRACE(preset.getFileName());
        const auto expected = normalisedValuesOf(preset);
        ASSERT_EQ(expected.size(), std::size(ranges));
        for (const auto& [id, value] : expected)
            changedValues += std::abs(plugin.controller->getParamNormalized(id) - value) > 1e-6 ? 1 : 0;

        const auto chunk = HostDrive::chunkFromPresetFile(preset);
        ASSERT_EQ(plugin.component->setState(streamOf(chunk)), kResultOk);
        handler.insideSetComponentState = true;
        const auto result = plugin.controller->setComponentState(streamOf(chunk));
        handler.insideSetComponentState = false;
        // Ardour reads the controller's values again only when setComponentState says it took them.
        EXPECT_EQ(result, kResultOk);

        for (const auto& [id, value] : expected)
            EXPECT_NEAR(plugin.controller->getParamNormalized(id), value, 1e-6) << "parameter " << id;

        // Whatever the plug-in's own threads would still pass on, given the time to.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        int restartsInside = 0;
        for (const auto& call : handler.takeCalls())
        {
            EXPECT_TRUE(call.onHostThread)
                << "restartComponent(" << call.flags << ") from a thread not the host's";
            if (call.duringSetComponentState)
            {
                EXPECT_EQ(call.flags, Vst::kParamValuesChanged);
                ++restartsInside;
            }
        }
        EXPECT_EQ(restartsInside, GetParam().restartInsideTheCall ? 1 : 0);
    }
    EXPECT_GT(changedValues, 50) << "the presets set the controller to values it did not show before";
}

INSTANTIATE_TEST_SUITE_P(Hosts, Vst3ControllerState,
                         testing::Values(HostCase{"Ardour", false}, HostCase{"Corvane test host", true}),
                         [](const testing::TestParamInfo<HostCase>& info)
                         { return info.index == 0 ? std::string("Ardour") : std::string("OtherHost"); });
