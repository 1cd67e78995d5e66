// The state chunk hosts store in their projects: the parameter tree plus the current preset name.
// The layout is the framework's XML container ("VC2!", length, single-line XML text, 0 byte).
#include "Parameters.h"
#include "PluginProcessor.h"
#include "PresetFiles.h"

namespace
{
// The framework's getXmlFromBinary, with the text read through the guarded reader: a project file
// must not be able to hang or crash the host.
std::unique_ptr<juce::XmlElement> parseStateChunk(const void* data, int sizeInBytes)
{
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt(data) != magic)
        return nullptr;

    const auto textLength = (int)juce::ByteOrder::littleEndianInt(juce::addBytesToPointer(data, 4));
    if (textLength <= 0)
        return nullptr;
    const auto* text = static_cast<const char*>(data) + 8;
    return GuardedReader::parseUtf8(text, (size_t)juce::jmin(sizeInBytes - 8, textLength)).xml;
}
} // namespace

void AudioPluginAudioProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    auto state = valueTreeState.copyState();
    state.setProperty(PresetFiles::presetNameProperty, presetManager.getCurrentPreset(), nullptr);
    if (const auto xml = state.createXml())
        copyXmlToBinary(*xml, destData);
}

void AudioPluginAudioProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    // Parse everything before touching anything: a chunk that is refused changes neither the
    // parameters nor the preset name. A chunk whose root is not the parameter tree is some other
    // plug-in's state, which would otherwise reset every parameter to its default.
    const auto xml = parseStateChunk(data, sizeInBytes);
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase(Parameters::treeType.toString()))
        return;

    const auto tree = PresetFiles::toParameterTree(*xml, Parameters::treeType, valueTreeState);
    if (!tree.isValid())
        return;

    // The name first, so that anything reacting to the parameter changes already sees it.
    if (tree.hasProperty(PresetFiles::presetNameProperty))
        presetManager.setCurrentPreset(tree.getProperty(PresetFiles::presetNameProperty).toString());
    // Whether the restored sound is still the named preset's is the preset manager's comparison
    // with the preset's file, so nothing about it is stored here.
    PresetFiles::applyParameterTree(valueTreeState, tree);
}
