#pragma once

#include <juce_core/juce_core.h>

// ui.ttl: what the plug-in's LV2 UI (lv2ui_descriptor() in formats/Lv2Descriptor.cpp) needs from a
// host and offers it, in place of the framework's declaration, which claims what the UI does not do
// (formats/FRAMEWORK-FIXES.md, L-6):
// - extension data: the idle interface (the UI's event loop and size hints), ui:resize (the host
//   resizes the editor) and the options interface (the host reads or sets the UI's scale factor);
// - required features: the idle callback, urid:map, the parent window and instance access (the UI
//   reaches the processor through it);
// - optional features: the host's ui:resize and the host's options; the one option read is
//   ui:scaleFactor.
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
