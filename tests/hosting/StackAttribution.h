#pragma once

#include <juce_core/juce_core.h>

#include <map>
#include <string>
#include <vector>

#include "support/RealtimeGuard.h"

// Who did what on the audio thread, for stacks the guard recorded inside a loaded module: the
// frames are named with addr2line from the modules' symbol tables, so a test can tell the
// framework's format wrapper apart from the plug-in's own processing.
namespace StackAttribution
{
// Function names, innermost first; "?" where a frame cannot be named.
inline std::vector<std::string> functionNames(const RealtimeGuard::Stack& stack)
{
    // Group the frames by module so each module is read once.
    std::map<std::string, std::vector<std::pair<size_t, std::string>>> offsetsByModule;
    for (size_t i = 0; i < stack.frames.size(); ++i)
    {
        const auto& frame = stack.frames[i];
        const auto split = frame.rfind(" +");
        if (split != std::string::npos)
            offsetsByModule[frame.substr(0, split)].push_back({i, frame.substr(split + 2)});
    }

    std::vector<std::string> names(stack.frames.size(), "?");
    for (const auto& [module, offsets] : offsetsByModule)
    {
        juce::StringArray command{"addr2line", "-f", "-C", "-e", module};
        for (const auto& [index, offset] : offsets)
            command.add(offset);
        juce::ChildProcess addr2line;
        if (!addr2line.start(command, juce::ChildProcess::wantStdOut))
            continue;
        // Two lines per address: the function, then the source position.
        const auto lines = juce::StringArray::fromLines(addr2line.readAllProcessOutput());
        for (size_t k = 0; k < offsets.size() && (int)(2 * k) < lines.size(); ++k)
            if (lines[(int)(2 * k)] != "??")
                names[offsets[k].first] = lines[(int)(2 * k)].toStdString();
    }
    return names;
}

inline bool anyFrameStartsWith(const std::vector<std::string>& names, const std::string& prefix)
{
    for (const auto& name : names)
        if (name.rfind(prefix, 0) == 0)
            return true;
    return false;
}

inline bool anyFrameContains(const std::vector<std::string>& names, const std::string& part)
{
    for (const auto& name : names)
        if (name.find(part) != std::string::npos)
            return true;
    return false;
}

inline std::string describe(const RealtimeGuard::Stack& stack, const std::vector<std::string>& names)
{
    std::string text = std::string(stack.event) + " x" + std::to_string(stack.count) + ":\n";
    for (const auto& name : names)
        text += "    " + name + "\n";
    return text;
}
} // namespace StackAttribution
