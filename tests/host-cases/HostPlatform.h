#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

// What the host cases of this folder ask of the platform they run on. The Linux host tests define
// it in tests/hosting/LinuxHostPlatform.cpp, the Windows host test in
// tests/windows/WindowsHostPlatform.cpp, so each program runs the same cases against the module
// built for its platform, found and opened as that platform's hosts do.
namespace HostPlatform
{
// The built VST3 module's one plug-in type, instantiated through the framework's VST3 hosting;
// nullptr if the module does not hold exactly one. The type's description is copied to
// descriptionOut when given.
std::unique_ptr<juce::AudioPluginInstance> loadVst3(double rate, int block,
                                                    juce::PluginDescription* descriptionOut = nullptr);

// The module's library file inside its bundle, which hosts open themselves to read the factory.
juce::File vst3Library();

// What the platform's loader said when the library did not open.
juce::String whyTheLibraryDidNotOpen();

// The module's entry and exit functions, called as this platform's hosts call them (ModuleEntry
// and ModuleExit on Linux, InitDll and ExitDll on Windows); false when missing or when they fail.
bool enterModule(juce::DynamicLibrary& library);
bool exitModule(juce::DynamicLibrary& library);

// Makes the program ready to show windows; returns why it cannot, empty when it can.
juce::String prepareForWindows();

// How many times in a row the plug-in's window is opened, and how long each opening and each
// closing is given to reach the screen: Wine takes longer over a window than X alone.
struct WindowPacing
{
    int openings;
    int showMilliseconds;
    int closeMilliseconds;
};
WindowPacing windowPacing();
} // namespace HostPlatform
