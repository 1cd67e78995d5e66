#include <windows.h>

#include <pluginterfaces/base/fplatform.h>

#include "WindowsModule.h"
#include "tests/host-cases/HostPlatform.h"

// The shared host cases on Windows: the module as Windows hosts find it (the DLL inside the
// bundle, for the framework's hosting and for hosts that open it themselves), windows on the
// virtual display CTest runs Wine under.
namespace HostPlatform
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3(double rate, int block,
                                                    juce::PluginDescription* descriptionOut)
{
    return WindowsModule::load(rate, block, descriptionOut);
}

juce::File vst3Library()
{
    return WindowsModule::binary();
}

juce::String whyTheLibraryDidNotOpen()
{
    return "LoadLibrary error " + juce::String((juce::uint64)GetLastError());
}

namespace
{
bool callModuleFunction(juce::DynamicLibrary& library, const char* name)
{
    using ModuleFunction = bool(PLUGIN_API*)();
    const auto function = reinterpret_cast<ModuleFunction>(library.getFunction(name));
    return function != nullptr && function();
}
} // namespace

bool enterModule(juce::DynamicLibrary& library)
{
    return callModuleFunction(library, "InitDll");
}

bool exitModule(juce::DynamicLibrary& library)
{
    return callModuleFunction(library, "ExitDll");
}

juce::String prepareForWindows()
{
    return {};
}

WindowPacing windowPacing()
{
    return {5, 50, 10};
}
} // namespace HostPlatform
