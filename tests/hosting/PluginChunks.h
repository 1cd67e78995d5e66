#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"

// The plug-in's own state chunk as each format's host stores it, taken out of and put back into the
// host-side state the framework's hosting classes hand out.
//  - VST3: the host's state is an XML container whose "IComponent" element holds the component
//    state in the framework's base-64 text; the component state is the plug-in's chunk.
//  - LV2: the host's state is the plug-in's LV2 state in Turtle; the plug-in stores its chunk as
//    one string property, "<uri>:StateString", in the framework's base-64 text.
namespace PluginChunks
{
inline juce::MemoryBlock hostState(juce::AudioPluginInstance& instance)
{
    juce::MemoryBlock state;
    instance.getStateInformation(state);
    return state;
}

inline juce::MemoryBlock vst3Chunk(juce::AudioPluginInstance& instance)
{
    const auto state = hostState(instance);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(state.getData(), (int)state.getSize());
    juce::MemoryBlock chunk;
    if (xml != nullptr)
        if (auto* component = xml->getChildByName("IComponent"))
            chunk.fromBase64Encoding(component->getAllSubText());
    return chunk;
}

inline void setVst3Chunk(juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(chunk.toBase64Encoding());
    juce::MemoryBlock binary;
    juce::AudioProcessor::copyXmlToBinary(state, binary);
    instance.setStateInformation(binary.getData(), (int)binary.getSize());
}

// The quoted literal that follows the chunk's property in the Turtle text: [begin, end).
inline juce::Range<int> lv2ChunkLiteral(const juce::String& turtle)
{
    const auto property = turtle.indexOf(BuiltModules::lv2Uri + ":StateString>");
    if (property < 0)
        return {};
    const auto begin = turtle.indexOfChar(property, '"') + 1;
    const auto end = turtle.indexOfChar(begin, '"');
    return begin > 0 && end > begin ? juce::Range<int>(begin, end) : juce::Range<int>();
}

inline juce::MemoryBlock lv2Chunk(juce::AudioPluginInstance& instance)
{
    const auto turtle = hostState(instance).toString();
    const auto literal = lv2ChunkLiteral(turtle);
    juce::MemoryBlock chunk;
    if (!literal.isEmpty())
        chunk.fromBase64Encoding(turtle.substring(literal.getStart(), literal.getEnd()));
    return chunk;
}

// Puts `chunk` in place of the instance's own in its current LV2 state and restores that state.
inline bool setLv2Chunk(juce::AudioPluginInstance& instance, const juce::MemoryBlock& chunk)
{
    const auto turtle = hostState(instance).toString();
    const auto literal = lv2ChunkLiteral(turtle);
    if (literal.isEmpty())
        return false;
    const auto replaced =
        turtle.replaceSection(literal.getStart(), literal.getLength(), chunk.toBase64Encoding());
    instance.setStateInformation(replaced.toRawUTF8(), (int)replaced.getNumBytesAsUTF8());
    return true;
}

inline juce::MemoryBlock chunk(BuiltModules::Format format, juce::AudioPluginInstance& instance)
{
    return format == BuiltModules::Format::vst3 ? vst3Chunk(instance) : lv2Chunk(instance);
}

inline bool setChunk(BuiltModules::Format format, juce::AudioPluginInstance& instance,
                     const juce::MemoryBlock& data)
{
    if (format == BuiltModules::Format::lv2)
        return setLv2Chunk(instance, data);
    setVst3Chunk(instance, data);
    return true;
}

inline std::unique_ptr<juce::XmlElement> xmlOf(const juce::MemoryBlock& chunk)
{
    return juce::AudioProcessor::getXmlFromBinary(chunk.getData(), (int)chunk.getSize());
}

} // namespace PluginChunks
