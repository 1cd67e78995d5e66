#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <dlfcn.h>

#include <lv2/ui/ui.h>

#include "BuiltModules.h"

// The extension data the bundle's ui.ttl declares for the UI is what the built module's UI
// descriptor returns: hosts that read the Turtle find every interface it names, and nothing the
// descriptor hands out goes unstated. (tests/hosting/validate-lv2.sh checks the declaration's
// features and options.)
namespace
{
const juce::String uiUri = BuiltModules::lv2Uri + ":UI";

// The objects of one of the UI's statements in ui.ttl, read as LV2 hosts read it: the triples
// sordi (Serd's own reader) makes of it.
juce::StringArray uiObjectsOf(const juce::String& predicate)
{
    const auto file = BuiltModules::lv2Bundle().getChildFile("ui.ttl");
    juce::ChildProcess sordi;
    if (!sordi.start(juce::StringArray{"sordi", "-i", "turtle", "-o", "ntriples", file.getFullPathName(),
                                       "file://" + file.getFullPathName()}))
    {
        ADD_FAILURE() << "cannot run sordi (package sordi)";
        return {};
    }
    const auto triples = juce::StringArray::fromLines(sordi.readAllProcessOutput());
    juce::StringArray objects;
    const auto prefix = "<" + uiUri + "> <" + predicate + "> <";
    for (const auto& triple : triples)
        if (triple.startsWith(prefix))
            objects.add(
                triple.fromFirstOccurrenceOf(prefix, false, false).upToFirstOccurrenceOf(">", false, false));
    return objects;
}

// The UI extension data hosts ask for (LV2 UI 2.22, options 1.4).
const char* const knownUiInterfaces[]{
    LV2_UI__idleInterface, LV2_UI__showInterface, LV2_UI__resize,
    LV2_UI__noUserResize,  LV2_UI__portMap,       LV2_UI__portSubscribe,
    LV2_UI__touch,         LV2_UI__requestValue,  "http://lv2plug.in/ns/ext/options#interface"};
} // namespace

TEST(Lv2UiDeclaration, ExtensionDataIsExactlyWhatTheUiDescriptorReturns)
{
    const auto library = BuiltModules::lv2Bundle().getChildFile("libCorvane.so");
    auto* module = dlopen(library.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    const auto descriptorOf = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(module, "lv2ui_descriptor"));
    ASSERT_NE(descriptorOf, nullptr);
    const auto* descriptor = descriptorOf(0);
    ASSERT_NE(descriptor, nullptr);
    EXPECT_EQ(juce::String(descriptor->URI), uiUri);

    const auto declared = uiObjectsOf("http://lv2plug.in/ns/lv2core#extensionData");
    EXPECT_FALSE(declared.isEmpty());
    for (const auto& uri : declared)
        EXPECT_NE(descriptor->extension_data(uri.toRawUTF8()), nullptr)
            << "declared but not returned: " << uri;
    for (const auto* uri : knownUiInterfaces)
        EXPECT_EQ(declared.contains(uri), descriptor->extension_data(uri) != nullptr) << uri;
    EXPECT_FALSE(declared.contains(LV2_UI__noUserResize)) << "the editor is resizable";
    dlclose(module);
}
