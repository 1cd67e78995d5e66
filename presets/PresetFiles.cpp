#include "presets/PresetFiles.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace PresetFiles
{
namespace
{
bool isControlCharacter(juce::juce_wchar c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

bool containsControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (isControlCharacter(p.getAndAdvance()))
            return true;
    return false;
}

// Values written by the framework are plain decimal numbers ("0.3", "20000.0", "1e-05"). Anything
// else, and anything that would not be a finite float ("nan", "inf", "1e999"), is refused: the
// framework would hand it to the audio thread unchecked.
bool isFiniteDecimal(const juce::String& text)
{
    const auto trimmed = text.trim();
    return trimmed.isNotEmpty() && trimmed.containsOnly("0123456789+-.eE")
           && std::isfinite((float)trimmed.getDoubleValue());
}

// The documents this plug-in writes hold 13 elements; this leaves room for far larger parameter
// sets while keeping the reader's recursion shallow enough for any host thread's stack.
constexpr int maximumElements = 1000;

// Preset files are well under a kilobyte; anything this large is not one of ours.
constexpr juce::int64 maximumFileBytes = 1 << 20;

bool isSafeForTheFrameworkReader(const juce::String& text)
{
    int openings = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (p.getAndAdvance() == '<' && ++openings > maximumElements)
            return false;

    auto body = text.trimStart();
    if (body.startsWith("<?xml"))
        body = body.fromFirstOccurrenceOf("?>", false, false);
    return !body.contains("<?") && !body.containsIgnoreCase("<!DOCTYPE");
}

bool hasAcceptableParameterValues(const juce::XmlElement& xml, const juce::AudioProcessorValueTreeState& state)
{
    for (auto* child : xml.getChildWithTagNameIterator("PARAM"))
    {
        const auto id = child->getStringAttribute("id");
        if (state.getParameter(id) == nullptr || !child->hasAttribute("value"))
            continue;
        if (!isFiniteDecimal(child->getStringAttribute("value")))
            return false;
    }
    return true;
}

// Windows opens a device, not a file, for these names whatever extension follows them. Presets
// move between machines, so the names are refused on every system.
bool isWindowsDeviceName(const juce::String& name)
{
    static const juce::StringArray devices{"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
                                           "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
                                           "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};
    const auto base = name.upToFirstOccurrenceOf(".", false, false).trimEnd();
    return devices.contains(base, true);
}
} // namespace

bool isSafeName(const juce::String& name)
{
    return name.isNotEmpty() && !name.startsWithChar('.') && !name.startsWithChar('~') && !name.contains("..")
           && !name.containsAnyOf("/\\:") && !containsControlCharacter(name) && !isWindowsDeviceName(name);
}

std::optional<juce::File> fileFor(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File() || !isSafeName(name))
        return std::nullopt;

    const auto fileName = name + extension;
    const auto file = folder.getChildFile(fileName);
    // Belt and braces: whatever the name check missed, the file must sit directly in the folder.
    if (file.getParentDirectory() != folder || file.getFileName() != fileName)
        return std::nullopt;
    return file;
}

juce::StringArray listNames(const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + extension))
    {
        const auto name = file.getFileNameWithoutExtension();
        if (fileFor(folder, name).has_value())
            names.add(name);
    }
    names.sortNatural();
    return names;
}

std::unique_ptr<juce::XmlElement> parse(const juce::String& text)
{
    return isSafeForTheFrameworkReader(text) ? juce::parseXML(text) : nullptr;
}

std::unique_ptr<juce::XmlElement> parseUtf8(const void* bytes, size_t size)
{
    auto* text = static_cast<const char*>(bytes);
    if (text == nullptr)
        return nullptr;

    size = (size_t)(std::find(text, text + size, '\0') - text);
    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark(text))
    {
        text += 3;
        size -= 3;
    }
    if (size == 0 || size > (size_t)std::numeric_limits<int>::max()
        || !juce::CharPointer_UTF8::isValidString(text, (int)size))
        return nullptr;
    return parse(juce::String::fromUTF8(text, (int)size));
}

juce::ValueTree toParameterTree(const juce::XmlElement& xml, const juce::Identifier& type,
                                const juce::AudioProcessorValueTreeState& state)
{
    if (!xml.getTagName().equalsIgnoreCase(type.toString()) || !hasAcceptableParameterValues(xml, state))
        return {};

    const auto parsed = juce::ValueTree::fromXml(xml);
    if (!parsed.isValid())
        return {};

    // A root spelled "OP" is accepted; the live tree keeps its own spelling.
    juce::ValueTree tree(type);
    tree.copyPropertiesAndChildrenFrom(parsed, nullptr);
    return tree;
}

juce::ValueTree read(const juce::File& file, const juce::Identifier& type,
                     const juce::AudioProcessorValueTreeState& state)
{
    juce::MemoryBlock bytes;
    if (!file.existsAsFile() || file.getSize() > maximumFileBytes || !file.loadFileAsData(bytes))
        return {};
    const auto xml = parseUtf8(bytes.getData(), bytes.getSize());
    return xml != nullptr ? toParameterTree(*xml, type, state) : juce::ValueTree();
}

bool write(juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    const auto xml = state.copyState().createXml();
    return xml != nullptr && xml->writeTo(file);
}
} // namespace PresetFiles
