#pragma once

#include <juce_core/juce_core.h>

// ui.ttl: what the plug-in's LV2 UI (lv2ui_descriptor() in formats/Lv2Descriptor.cpp, over the
// framework's UI) needs from a host and offers it. The framework's writer (JUCE 7.0.5,
// writeUiTtl() in juce_LV2_Client.cpp) lists ui:noUserResize as extension data although the UI
// returns nothing for it and is resizable, gives the options interface as a feature, and names
// the sample rate as an option the UI reads; this declaration states only what the UI does:
// - extension data, each returned by the UI descriptor's extension_data(): the idle interface
//   (hosts call it to run the UI's event loop and size hints), ui:resize (the host resizes the
//   editor) and the options interface (the host reads or sets the UI's scale factor);
// - required features: the idle callback (the UI's event loop runs in it on Linux), urid:map,
//   the parent window and instance access (the UI reaches the processor through it);
// - optional features: the host's ui:resize (the editor asks for its window size) and the
//   host's options (the scale factor at instantiation);
// - the one option the UI reads: ui:scaleFactor.
namespace Lv2UiTurtle
{
inline juce::String declaration(const juce::String& uiUri)
{
    return "@prefix lv2:  <http://lv2plug.in/ns/lv2core#> .\n"
           "@prefix opts: <http://lv2plug.in/ns/ext/options#> .\n"
           "@prefix ui:   <http://lv2plug.in/ns/extensions/ui#> .\n"
           "@prefix urid: <http://lv2plug.in/ns/ext/urid#> .\n"
           "\n"
           "<" +
           uiUri +
           ">\n"
           "\tlv2:extensionData\n"
           "\t\tui:idleInterface ,\n"
           "\t\tui:resize ,\n"
           "\t\topts:interface ;\n"
           "\n"
           "\tlv2:requiredFeature\n"
           "\t\tui:idleInterface ,\n"
           "\t\turid:map ,\n"
           "\t\tui:parent ,\n"
           "\t\t<http://lv2plug.in/ns/ext/instance-access> ;\n"
           "\n"
           "\tlv2:optionalFeature\n"
           "\t\tui:resize ,\n"
           "\t\topts:options ;\n"
           "\n"
           "\topts:supportedOption\n"
           "\t\tui:scaleFactor .\n";
}
} // namespace Lv2UiTurtle
