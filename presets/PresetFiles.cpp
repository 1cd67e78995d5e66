#include "PresetFiles.h"

#include "DecimalNumber.h"
#include "PresetNames.h"

#include <cerrno>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#if !JUCE_WINDOWS
#include <fcntl.h>
#include <unistd.h>
#endif

namespace PresetFiles
{
namespace
{
bool isControlCharacter(juce::juce_wchar c)
{
    return c < 0x20 || (c >= 0x7f && c < 0xa0);
}

bool containsControlCharacter(const juce::String& text)
{
    for (auto p = text.getCharPointer(); !p.isEmpty();)
        if (isControlCharacter(p.getAndAdvance()))
            return true;
    return false;
}

// Sign, digits with at most one point, and an exponent of at most five significant digits: the
// framework's number reader counts a longer exponent in an int and overflows (undefined).
bool isPlainDecimal(const juce::String& text)
{
    auto p = text.getCharPointer();
    if (DecimalNumber::skipSignAndMantissa(p) == 0)
        return false;
    if (*p == 'e' || *p == 'E')
    {
        ++p;
        if (*p == '+' || *p == '-')
            ++p;
        while (*p == '0' && p[1] != 0)
            ++p;
        int exponentDigits = 0;
        for (; p.isDigit(); ++p)
            ++exponentDigits;
        if (exponentDigits == 0 || exponentDigits > 5)
            return false;
    }
    return p.isEmpty();
}

const juce::Identifier idProperty{"id"};
const juce::Identifier valueProperty{"value"};

// The framework applies a child's value with (float) var: a string goes through the framework's
// number reader, anything else (a base64 attribute becomes binary data) through its own rules.
// Only whole-text decimal numbers that stay finite as floats are let through.
bool isApplicableValue(const juce::var& value)
{
    return value.isString() && isFiniteNumber(value.toString());
}

void dropUnusableValues(juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    for (auto child : tree)
        if (state.getParameter(child.getProperty(idProperty).toString()) != nullptr &&
            child.hasProperty(valueProperty) && !isApplicableValue(child.getProperty(valueProperty)))
            child.removeProperty(valueProperty, nullptr);
}

// The framework applies every direct child that names a parameter, in order, and ties the
// parameter to the last; only that one is written back when the state is saved. An earlier child
// would pass the parameter through its value for nothing and then travel unchanged into every
// later save beside the live value, where the next restore applies it again before the live one.
void dropOverriddenChildren(juce::ValueTree& tree, const juce::AudioProcessorValueTreeState& state)
{
    std::set<juce::String> seen;
    for (int i = tree.getNumChildren(); --i >= 0;)
    {
        const auto id = tree.getChild(i).getProperty(idProperty).toString();
        if (state.getParameter(id) != nullptr && !seen.insert(id).second)
            tree.removeChild(i, nullptr);
    }
}

// What the framework hands a parameter for a value v: the normalised value n, from which the
// parameter keeps convertFrom0to1(n) and the state reports that value once more normalised and
// back. In single precision a skewed range does not give v back, and the value reported is not
// always one that gives itself back either: a saved project would move a step with every reopen.
float heldValueFor(const juce::RangedAudioParameter& parameter, float normalised)
{
    return parameter.convertFrom0to1(parameter.convertTo0to1(parameter.convertFrom0to1(normalised)));
}

// The normalised value, next to the framework's own choice, that makes the parameter hold exactly
// `value`. Every value the plug-in itself held and saved has one within a few steps of a float;
// a value written by hand may have none.
std::optional<float> normalisedValueHolding(const juce::RangedAudioParameter& parameter, float value)
{
    constexpr int searchedSteps = 64;
    const float start = parameter.convertTo0to1(value);
    float above = start, below = start;
    for (int step = 1; step <= searchedSteps; ++step)
    {
        above = std::nextafter(above, 2.0f);
        below = std::nextafter(below, -1.0f);
        if (above <= 1.0f && heldValueFor(parameter, above) == value)
            return above;
        if (below >= 0.0f && heldValueFor(parameter, below) == value)
            return below;
    }
    return std::nullopt;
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
    return name.isNotEmpty() && !name.startsWithChar('.') && !name.startsWithChar('~') &&
           !name.contains("..") && !name.containsAnyOf("/\\:") && !containsControlCharacter(name) &&
           !isWindowsDeviceName(name);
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
    for (const auto& file :
         folder.findChildFiles(juce::File::findFiles, false, juce::String("*") + extension))
    {
        const auto name = file.getFileNameWithoutExtension();
        if (fileFor(folder, name).has_value())
            names.add(name);
    }
    PresetNames::sortForListing(names);
    return names;
}

bool isFiniteNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (!isPlainDecimal(trimmed))
        return false;
    auto reader = trimmed.getCharPointer();
    const double value = juce::CharacterFunctions::readDoubleValue(reader);
    return reader.isEmpty() && std::isfinite(value) &&
           std::abs(value) <= (double)std::numeric_limits<float>::max();
}

juce::ValueTree toParameterTree(const juce::XmlElement& xml, const juce::Identifier& type,
                                const juce::AudioProcessorValueTreeState& state)
{
    const auto parsed = juce::ValueTree::fromXml(xml);
    if (!parsed.isValid())
        return {};

    juce::ValueTree tree(type);
    tree.copyPropertiesAndChildrenFrom(parsed, nullptr);
    dropUnusableValues(tree, state);
    dropOverriddenChildren(tree, state);
    return tree;
}

void applyParameterTree(juce::AudioProcessorValueTreeState& state, const juce::ValueTree& tree)
{
    // Read before the framework takes the tree: it writes the values it arrived at into it.
    std::vector<std::pair<juce::RangedAudioParameter*, float>> wanted;
    for (const auto& child : tree)
        if (auto* parameter = state.getParameter(child.getProperty(idProperty).toString()))
            if (child.hasProperty(valueProperty))
                wanted.emplace_back(parameter, (float)child.getProperty(valueProperty));

    state.replaceState(tree);

    for (const auto& [parameter, value] : wanted)
    {
        const auto& range = parameter->getNormalisableRange();
        const auto* held = state.getRawParameterValue(parameter->getParameterID());
        if (held->load() == value || !(value >= range.start && value <= range.end))
            continue;
        if (const auto normalised = normalisedValueHolding(*parameter, value))
            parameter->setValueNotifyingHost(*normalised);
    }
}

ReadResult read(const juce::File& file, const juce::Identifier& type,
                const juce::AudioProcessorValueTreeState& state)
{
    const auto document = GuardedReader::parseFile(file);
    if (document.xml == nullptr)
        return {{}, document.refusal};
    auto tree = toParameterTree(*document.xml, type, state);
    return {tree, tree.isValid() ? GuardedReader::Refusal::none : GuardedReader::Refusal::notXml};
}

int write(juce::AudioProcessorValueTreeState& state, const juce::File& file)
{
    const auto xml = state.copyState().createXml();
    if (xml == nullptr)
        return EINVAL;
    const auto text = xml->toString();

#if JUCE_WINDOWS
    if (xml->writeTo(file))
        return 0;
    return file.getParentDirectory().isDirectory() && !file.getParentDirectory().hasWriteAccess() ? EACCES
                                                                                                  : EIO;
#else
    // Written by hand rather than with the framework's writeTo, to learn why a write failed.
    const juce::TemporaryFile temporary(file);
    const auto temporaryPath = temporary.getFile().getFullPathName();
    const int fd = ::open(temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return errno;

    const auto* bytes = text.toRawUTF8();
    size_t remaining = text.getNumBytesAsUTF8();
    int error = 0;
    while (remaining > 0 && error == 0)
    {
        const auto written = ::write(fd, bytes, remaining);
        if (written < 0 && errno != EINTR)
            error = errno;
        else if (written > 0)
        {
            bytes += written;
            remaining -= (size_t)written;
        }
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temporaryPath.toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        error = errno;
    return error; // the temporary file, if still there, goes with `temporary`
#endif
}

int remove(const juce::File& file)
{
    if (file.isDirectory())
        return EISDIR;
#if JUCE_WINDOWS
    return file.deleteFile() ? 0 : EACCES;
#else
    if (::unlink(file.getFullPathName().toRawUTF8()) == 0 || errno == ENOENT)
        return 0;
    return errno;
#endif
}
} // namespace PresetFiles
