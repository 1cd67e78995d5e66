// Puts the factory presets where hosts list presets of their own, from presets/factory/*.preset:
//
//   corvane-host-presets lv2 <Corvane.lv2 folder> <factory preset folder>
//     completes the Turtle the framework's helper wrote into the bundle: the parameters as control
//     input ports, the factory presets as LV2 presets (presets.ttl), the plug-in's class (a reverb),
//     no preset for the processor's unnamed program, and the UI as it is (Lv2UiTurtle.h). Run after
//     every write of the bundle's Turtle.
//   corvane-host-presets vst3 <output folder> <factory preset folder>
//     writes one <name>.vstpreset per factory preset and removes other .vstpreset files there.
//
// A preset's state is the plug-in's own state chunk, so a host that applies it sets the plug-in as
// its preset bar does. The output depends only on the preset files (read in file-name order) and the
// parameter set. Why and how: formats/FRAMEWORK-FIXES.md, L-2, L-6 and V-2.
#include <iostream>

#include <juce_audio_processors/juce_audio_processors.h>

#include "Lv2ControlPorts.h"
#include "Lv2UiTurtle.h"
#include "ParameterTreeHost.h"
#include "Vst3PresetFile.h"

namespace
{
const juce::String pluginUri(CORVANE_LV2_URI);
// The key under which the framework's LV2 wrapper keeps the plug-in's state chunk.
const juce::String stateKey = pluginUri + ":StateString";
const juce::String presetsFile("presets.ttl");
// The framework's UI URI (JucePluginLV2UriUi), as its manifest.ttl names the UI.
const juce::String uiUri = pluginUri + ":UI";

struct FactoryPreset
{
    juce::String name;
    juce::MemoryBlock chunk;
    juce::StringPairArray values; // parameter ID -> value as the file writes it
};

bool fail(const juce::String& message)
{
    std::cerr << "corvane-host-presets: " << message << "\n";
    return false;
}

bool readFactoryPresets(const juce::File& folder, std::vector<FactoryPreset>& presets)
{
    auto files = folder.findChildFiles(juce::File::findFiles, false, "*.preset");
    if (files.isEmpty())
        return fail("no .preset files in " + folder.getFullPathName());
    std::sort(files.begin(), files.end(),
              [](const juce::File& a, const juce::File& b) { return a.getFileName() < b.getFileName(); });

    for (const auto& file : files)
    {
        auto xml = juce::parseXML(file);
        if (xml == nullptr || !xml->hasTagName("op") || xml->getNumChildElements() == 0)
            return fail("not a preset file: " + file.getFullPathName());
        FactoryPreset preset{file.getFileNameWithoutExtension(), {}, {}};
        for (auto* parameter : xml->getChildWithTagNameIterator("PARAM"))
            preset.values.set(parameter->getStringAttribute("id"), parameter->getStringAttribute("value"));
        xml->setAttribute("presetName", preset.name);
        juce::AudioProcessor::copyXmlToBinary(*xml, preset.chunk);
        presets.push_back(std::move(preset));
    }
    return true;
}

juce::String turtleString(const juce::String& text)
{
    return "\"" + text.replace("\\", "\\\\").replace("\"", "\\\"") + "\"";
}

juce::String presetUri(const FactoryPreset& preset)
{
    return pluginUri + "/presets/" + juce::URL::addEscapeChars(preset.name, false);
}

// Drops the statements about the framework's program presets (subjects <uri:presetN>) and any
// block this program added before, so the result is the same however often it runs.
juce::String withoutPresets(const juce::String& manifest)
{
    const auto programPrefix = "<" + pluginUri + ":preset";
    const auto ownPrefix = "<" + pluginUri + "/presets/";
    juce::StringArray kept;
    bool skipping = false;
    for (const auto& line : juce::StringArray::fromLines(manifest))
    {
        if (!skipping && (line.startsWith(programPrefix) || line.startsWith(ownPrefix)))
            skipping = true;
        if (!skipping)
            kept.add(line);
        else if (line.trimEnd().endsWith("."))
            skipping = false;
    }
    while (kept.size() > 0 && kept[kept.size() - 1].trim().isEmpty())
        kept.remove(kept.size() - 1);
    return kept.joinIntoString("\n") + "\n";
}

bool replaceFileText(const juce::File& file, const juce::String& text)
{
    if (file.loadFileAsString() == text)
        return true;
    return file.replaceWithText(text, false, false, "\n") || fail("cannot write " + file.getFullPathName());
}

juce::String number(float value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", (double)value);
    return text;
}

// A stepped parameter's settings, each with the text hosts show for it, so hosts offer a list of
// names. The values are the plain indices the port carries.
juce::String scalePointsTurtle(const juce::RangedAudioParameter& parameter)
{
    juce::String turtle = "\t\tlv2:scalePoint ";
    for (int index = 0; index < parameter.getNumSteps(); ++index)
        turtle << (index == 0 ? "[\n" : " , [\n") << "\t\t\trdfs:label "
               << turtleString(parameter.getText(parameter.convertTo0to1((float)index), 1024))
               << " ;\n\t\t\trdf:value " << index << "\n\t\t]";
    return turtle + " ;\n";
}

const juce::RangedAudioParameter* parameterNamed(juce::AudioProcessor& parameters, const juce::String& name)
{
    for (auto* parameter : parameters.getParameters())
        if (parameter->getName(1024) == name)
            return dynamic_cast<const juce::RangedAudioParameter*>(parameter);
    return nullptr;
}

// The framework's port list ends with its "enabled" port, which carries "Bypass"; the other
// parameters' ports follow it.
juce::String controlPortsTurtle(juce::AudioProcessor& parameters, int firstIndex)
{
    juce::String turtle;
    int index = firstIndex;
    for (auto* parameter : parameters.getParameters())
    {
        auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
        if (Lv2ControlPorts::isCarriedByEnabledPort(ranged))
            continue;
        const auto& range = ranged.getNormalisableRange();
        turtle << "\t] , [\n\t\ta lv2:InputPort , lv2:ControlPort ;\n\t\tlv2:index " << index++
               << " ;\n\t\tlv2:symbol \"" << Lv2ControlPorts::symbol(ranged) << "\" ;\n\t\tlv2:name \""
               << ranged.getName(1024) << "\" ;\n\t\tlv2:default "
               << number(ranged.convertFrom0to1(ranged.getDefaultValue())) << " ;\n\t\tlv2:minimum "
               << number(range.start) << " ;\n\t\tlv2:maximum " << number(range.end) << " ;\n";
        if (ranged.isBoolean())
            turtle << "\t\tlv2:portProperty lv2:toggled ;\n";
        else if (ranged.isDiscrete())
            turtle << "\t\tlv2:portProperty lv2:integer , lv2:enumeration ;\n" << scalePointsTurtle(ranged);
        else if (range.interval == 1.0f)
            turtle << "\t\tlv2:portProperty lv2:integer ;\n";
    }
    return turtle;
}

// The framework's writer gives a stepped parameter's lv2:Parameter (dsp.ttl) scale points at its
// normalised values, index / (count - 1), beside the plain range; they get their plain values.
juce::String withPlainParameterScalePoints(const juce::String& dsp, juce::AudioProcessor& parameters)
{
    const juce::String labelStart = "\trdfs:label \"", valueStart = "\t\trdf:value ";
    auto lines = juce::StringArray::fromLines(dsp);
    const juce::RangedAudioParameter* described = nullptr;
    for (auto& line : lines)
    {
        if (line.trim().isEmpty())
            described = nullptr;
        else if (line.startsWith(labelStart))
            described = parameterNamed(parameters, line.fromFirstOccurrenceOf(labelStart, false, false)
                                                       .upToLastOccurrenceOf("\"", false, false));
        else if (described != nullptr && line.startsWith(valueStart) && line.endsWith(" ;"))
            line = valueStart +
                   number(described->convertFrom0to1(line.substring(valueStart.length()).getFloatValue())) +
                   " ;";
    }
    return lines.joinIntoString("\n");
}

// Removes the statement "<tab>key ... ;" (the key's line and its indented objects) from a subject.
juce::String withoutProperty(const juce::String& turtle, const juce::String& key)
{
    juce::StringArray kept;
    bool skipping = false;
    for (const auto& line : juce::StringArray::fromLines(turtle))
    {
        if (!skipping && line == "\t" + key)
            skipping = true;
        if (!skipping)
            kept.add(line);
        else if (line.endsWith(";"))
            skipping = false;
    }
    return kept.joinIntoString("\n");
}

juce::RangedAudioParameter* lastParameter(juce::AudioProcessor& processor)
{
    return dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters().getLast());
}

bool writeLv2(const juce::File& bundle, const std::vector<FactoryPreset>& presets)
{
    const auto manifestFile = bundle.getChildFile("manifest.ttl");
    const auto dspFile = bundle.getChildFile("dsp.ttl");
    if (!manifestFile.existsAsFile() || !dspFile.existsAsFile())
        return fail("no manifest.ttl and dsp.ttl in " + bundle.getFullPathName());

    ParameterTreeHost parameters;

    juce::String manifest = withoutPresets(manifestFile.loadFileAsString());
    juce::String presetData;
    presetData << "@prefix lv2:   <http://lv2plug.in/ns/lv2core#> .\n"
                  "@prefix pset:  <http://lv2plug.in/ns/ext/presets#> .\n"
                  "@prefix rdf:   <http://www.w3.org/1999/02/22-rdf-syntax-ns#> .\n"
                  "@prefix rdfs:  <http://www.w3.org/2000/01/rdf-schema#> .\n"
                  "@prefix state: <http://lv2plug.in/ns/ext/state#> .\n"
                  "@prefix xsd:   <http://www.w3.org/2001/XMLSchema#> .\n"
                  "\n"
                  "<"
               << stateKey
               << ">\n"
                  "\ta rdf:Property ;\n"
                  "\trdfs:label \"Corvane state\" ;\n"
                  "\trdfs:comment \"The plug-in's saved state: its parameters and current preset name.\" ;\n"
                  "\trdfs:range xsd:string .\n";
    for (const auto& preset : presets)
    {
        const auto uri = presetUri(preset);
        manifest << "\n<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri
                 << "> ;\n\trdfs:seeAlso <" << presetsFile << "> .\n";
        presetData << "\n<" << uri << ">\n\ta pset:Preset ;\n\tlv2:appliesTo <" << pluginUri
                   << "> ;\n\trdfs:label " << turtleString(preset.name) << " ;\n\tlv2:port ";
        bool first = true;
        for (auto* parameter : parameters.getParameters())
        {
            auto& ranged = dynamic_cast<juce::RangedAudioParameter&>(*parameter);
            const auto value = preset.values.getValue(
                ranged.getParameterID(), number(ranged.convertFrom0to1(ranged.getDefaultValue())));
            presetData << (first ? "" : " , ") << "[\n\t\tlv2:symbol \"" << Lv2ControlPorts::symbol(ranged)
                       << "\" ;\n\t\tpset:value "
                       << number(Lv2ControlPorts::portValue(ranged, value.getFloatValue())) << "\n\t]";
            first = false;
        }
        presetData << " ;\n\tstate:state [\n\t\t<" << stateKey << "> "
                   << turtleString(preset.chunk.toBase64Encoding()) << "\n\t] .\n";
    }

    juce::String dsp = dspFile.loadFileAsString();
    const juce::String portsEnd = "\t] ;\n\topts:supportedOption";
    if (!dsp.contains("lv2:symbol \"" + Lv2ControlPorts::symbol(*lastParameter(parameters)) + "\""))
    {
        // The framework's writer types every effect as a bare lv2:Plugin (the one such line in
        // dsp.ttl, in the plug-in's description); hosts sort plug-ins by their class.
        const juce::String bareClass = "\n\ta lv2:Plugin ;\n";
        if (dsp.indexOf(bareClass) < 0 || dsp.indexOf(bareClass) != dsp.lastIndexOf(bareClass) ||
            dsp.indexOf(portsEnd) < 0 || dsp.indexOf(portsEnd) != dsp.lastIndexOf(portsEnd))
            return fail("dsp.ttl is not laid out as the framework writes it");
        dsp = dsp.replace(bareClass, "\n\ta lv2:Plugin , lv2:ReverbPlugin ;\n");
        // The framework numbers its ports from 0 and writes one lv2:index each.
        int frameworkPorts = 0;
        for (int at = dsp.indexOf("lv2:index "); at >= 0; at = dsp.indexOf(at + 1, "lv2:index "))
            ++frameworkPorts;
        dsp = withPlainParameterScalePoints(dsp, parameters);
        dsp = dsp.replace(portsEnd, controlPortsTurtle(parameters, frameworkPorts) + portsEnd);
        const juce::String controlOut(frameworkPorts - 4);
        // Without properties to announce, the plug-in's output port carries no patch messages for
        // the host; hosts would otherwise report every value it echoes as an unknown property.
        dsp = withoutProperty(withoutProperty(dsp, "patch:writable"), "patch:readable") + "\n";
        dsp = dsp.replace(
            "\t\tatom:supports\n\t\t\tpatch:Message ;\n\t\tlv2:designation lv2:control ;\n\t\tlv2:index " +
                controlOut + " ;",
            "\t\tlv2:designation lv2:control ;\n\t\tlv2:index " + controlOut + " ;");
    }

    const auto uiFile = bundle.getChildFile("ui.ttl");
    if (!uiFile.loadFileAsString().contains("<" + uiUri + ">") || !manifest.contains("<" + uiUri + ">"))
        return fail("ui.ttl and manifest.ttl do not describe the UI <" + uiUri + ">");

    return replaceFileText(bundle.getChildFile(presetsFile), presetData) &&
           replaceFileText(manifestFile, manifest) && replaceFileText(dspFile, dsp) &&
           replaceFileText(uiFile, Lv2UiTurtle::declaration(uiUri));
}

bool writeVst3(const juce::File& folder, const std::vector<FactoryPreset>& presets)
{
    if (!folder.createDirectory())
        return fail("cannot create " + folder.getFullPathName());

    // The class ID of the framework's VST3 audio component, from the plug-in's two codes.
    const std::array<uint32_t, 4> componentClassId{
        0xABCDEF01, 0x9182FAEB, (uint32_t)JucePlugin_ManufacturerCode, (uint32_t)JucePlugin_PluginCode};
    juce::StringArray written;
    for (const auto& preset : presets)
    {
        const auto bytes = vst3PresetFile(componentClassId, preset.chunk.getData(), preset.chunk.getSize());
        if (bytes.empty())
            return fail("the VST3 SDK could not write the preset " + preset.name);
        const auto file = folder.getChildFile(preset.name + ".vstpreset");
        if (!file.replaceWithData(bytes.data(), bytes.size()))
            return fail("cannot write " + file.getFullPathName());
        written.add(file.getFileName());
    }
    for (const auto& stale : folder.findChildFiles(juce::File::findFiles, false, "*.vstpreset"))
        if (!written.contains(stale.getFileName()))
            stale.deleteFile();
    return true;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::StringArray args(argv + 1, argc - 1);
    if (args.size() != 3 || (args[0] != "lv2" && args[0] != "vst3"))
    {
        std::cerr << "usage: corvane-host-presets lv2 <Corvane.lv2 folder> <factory preset folder>\n"
                     "       corvane-host-presets vst3 <output folder> <factory preset folder>\n";
        return 2;
    }
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    std::vector<FactoryPreset> presets;
    if (!readFactoryPresets(cwd.getChildFile(args[2]), presets))
        return 1;
    const auto target = cwd.getChildFile(args[1]);
    const bool ok = args[0] == "lv2" ? writeLv2(target, presets) : writeVst3(target, presets);
    return ok ? 0 : 1;
}
