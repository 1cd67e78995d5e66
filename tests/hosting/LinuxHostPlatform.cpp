#include <dlfcn.h>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "HostPlatform.h"

// The shared host cases on Linux: the module as Linux hosts find it (the bundle folder for the
// framework's hosting, the shared object inside it for hosts that open it themselves), windows
// on an X display.
namespace HostPlatform
{
std::unique_ptr<juce::AudioPluginInstance> loadVst3(double rate, int block,
                                                    juce::PluginDescription* descriptionOut)
{
    juce::VST3PluginFormat format;
    return BuiltModules::instantiate(format, BuiltModules::vst3Bundle().getFullPathName(), rate, block,
                                     descriptionOut);
}

juce::File vst3Library()
{
    return BuiltModules::vst3Bundle().getChildFile("Contents/x86_64-linux/Corvane.so");
}

juce::String whyTheLibraryDidNotOpen()
{
    const char* error = dlerror();
    return error != nullptr ? error : "dlopen gave no reason";
}

bool enterModule(juce::DynamicLibrary& library)
{
    using EntryFunction = bool (*)(void*);
    const auto entry = reinterpret_cast<EntryFunction>(library.getFunction("ModuleEntry"));
    return entry != nullptr && entry(library.getNativeHandle());
}

bool exitModule(juce::DynamicLibrary& library)
{
    using ExitFunction = bool (*)();
    const auto exit = reinterpret_cast<ExitFunction>(library.getFunction("ModuleExit"));
    return exit != nullptr && exit();
}

juce::String prepareForWindows()
{
    if (!HostDrive::haveDisplay())
        return "needs an X display (run under xvfb-run)";
    HostDrive::tolerateXErrors();
    return {};
}

WindowPacing windowPacing()
{
    return {50, 20, 5};
}
} // namespace HostPlatform
