/*
 * Turns the command line of the renderer into a checked set of options, or into an error message
 * or a help request. The parameter ranges are read from the plug-in's state first, and both the
 * parser and the help text are built from them. Each argument is then taken in order: fixed
 * options first, then parameter options, whose text is parsed by kind (switch, setting or number)
 * and tested against the range. What does not start with "--" is collected and must come to
 * exactly two file names. The first problem met ends the parsing.
 */
#include "RenderOptions.h"

#include "Parameters.h"

#include <cmath>

namespace
{
// Limits in plain units, not the 0 to 1 scale that hosts use.
struct ParameterRange
{
    float minimum;
    float maximum;
    bool isSwitch;
};

// Ranges come from the processor's own parameters, so the renderer never disagrees with the plug-in.
std::map<juce::String, ParameterRange> parameterRanges(juce::AudioProcessorValueTreeState& state)
{
    // The map sorts by ID, so the help lists parameters in that order rather than in registration
    // order.
    std::map<juce::String, ParameterRange> ranges;
    for (const auto& id : ParameterIds::registrationOrder)
    {
        const auto range = state.getParameterRange(id);
        const bool isSwitch = dynamic_cast<juce::AudioParameterBool*>(state.getParameter(id)) != nullptr;
        ranges[id] = {range.start, range.end, isSwitch};
    }
    return ranges;
}

// Accepts text only if all of it is one finite number: "12" gives 12, while "", "12x", "nan" and
// "inf" give nothing.
std::optional<float> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return std::nullopt;
    // Both pointers point into trimmed, which therefore has to stay a named local until the checks
    // below are done.
    const char* start = trimmed.toRawUTF8();
    char* end = nullptr;
    const double value = std::strtod(start, &end);
    if (end == start || *end != '\0' || !std::isfinite(value))
        return std::nullopt;
    return (float)value;
}

// Other numbers such as "0.5" are refused rather than rounded to a state.
std::optional<float> parseSwitch(const juce::String& text)
{
    const auto lower = text.trim().toLowerCase();
    if (lower == "on" || lower == "true" || lower == "1")
        return 1.0f;
    if (lower == "off" || lower == "false" || lower == "0")
        return 0.0f;
    return std::nullopt;
}

// Time and Plate take the index the parameter stores, or what it selects: one of the decay times
// in seconds with a unit ("2.5s", "8 sec") or a plate's name in any case ("drum").
std::optional<float> parseSetting(const juce::String& id, const juce::String& text)
{
    // A bare number is tried first, so "2" means index 2 and not two seconds; seconds need their
    // unit. The index is not range-checked here, the caller does that.
    if (const auto index = parseNumber(text))
        return index;
    if (id == ParameterIds::plate)
    {
        const auto plate = Parameters::plateIndexNamed(text);
        return plate.has_value() ? std::optional<float>((float)*plate) : std::nullopt;
    }
    const auto seconds = Parameters::secondsIn(text);
    if (!seconds.has_value())
        return std::nullopt;
    // Going from the index back to seconds shows whether the time really exists. If 2.5 s were the
    // nearest to a typed "2.6s", the difference of 0.1 would refuse it instead of quietly
    // rounding.
    const auto index = Parameters::nearestTimeIndex(*seconds);
    const auto nearest = Parameters::secondsIn(Parameters::timeText((float)index));
    // Only a decay time the plug-in has; "2500 ms" may differ from 2.5 in the last bits.
    if (!nearest.has_value() || std::abs(*nearest - *seconds) > 1e-9)
        return std::nullopt;
    return (float)index;
}

// Callers tell the two apart by testing for time and treating anything else as plate, so a third
// setting needs those places changed too.
bool isSetting(const juce::String& id)
{
    return id == ParameterIds::time || id == ParameterIds::plate;
}

// The settings an index selects, for the help text: "0 = Black, 1 = Drum, ...".
juce::String settingsList(const juce::String& id, const ParameterRange& range)
{
    juce::StringArray settings;
    // The maximum is itself a valid index, so the loop includes it.
    for (int index = (int)range.minimum; index <= (int)range.maximum; ++index)
        settings.add(juce::String(index) + " = " +
                     (id == ParameterIds::time ? Parameters::timeText((float)index)
                                               : Parameters::plateText((float)index)));
    return settings.joinIntoString(", ");
}

juce::String settingsWanted(const juce::String& id, const ParameterRange& range)
{
    juce::StringArray settings;
    for (int index = (int)range.minimum; index <= (int)range.maximum; ++index)
        settings.add(id == ParameterIds::time ? Parameters::timeText((float)index)
                                              : Parameters::plateText((float)index));
    return "an index " + juce::String(range.minimum) + " .. " + juce::String(range.maximum) + " or " +
           (id == ParameterIds::time ? "a decay time (" : "a plate's name (") +
           settings.joinIntoString(", ") + ")";
}

// Leaves options empty, which is how a caller tells an error from a successful parse.
ParsedOptions failure(const juce::String& message)
{
    ParsedOptions parsed;
    parsed.error = message;
    return parsed;
}
} // namespace

// The help and the parser both use this, so they agree on the names. IDs that differ only in case,
// or in space against hyphen, would collide and one would become unreachable.
juce::String optionNameForParameter(const juce::String& parameterId)
{
    return parameterId.toLowerCase().replaceCharacter(' ', '-');
}

juce::String renderUsage(juce::AudioProcessorValueTreeState& state)
{
    juce::String text;
    text << "Usage: corvane-render [options] <input.wav> <output.wav>\n"
         << "Runs a WAV file through the Corvane plate reverb. The sample rate and channel count (1 or 2)\n"
         << "come from the input; the output is written as a new file and never replaces the input.\n\n"
         << "Options:\n"
         << "  --preset <file.preset>   start from the parameter values of a preset file\n"
         << "  --tail <seconds>         append this much of the reverb's tail (default 0)\n"
         << "  --no-progress            do not draw a progress bar\n"
         << "  --help                   show this text\n\n"
         << "Parameters (plain values; later options win over the preset):\n";
    for (const auto& [id, range] : parameterRanges(state))
    {
        // Two spaces, two dashes, 13 columns of name and one space make 18, the indent used for
        // the settings list below.
        text << "  --" << optionNameForParameter(id).paddedRight(' ', 13);
        if (range.isSwitch)
            text << " on|off\n";
        else if (isSetting(id))
            text << " " << juce::String(range.minimum) << " .. " << juce::String(range.maximum) << ", or "
                 << (id == ParameterIds::time ? "the seconds (2.5s, \"8 sec\")" : "the name (\"Open Large\")")
                 << "\n"
                 << juce::String().paddedRight(' ', 18) << settingsList(id, range) << "\n";
        else
            text << " " << juce::String(range.minimum) << " .. " << juce::String(range.maximum) << "\n";
    }
    return text;
}

ParsedOptions parseRenderOptions(const juce::StringArray& arguments,
                                 juce::AudioProcessorValueTreeState& state)
{
    const auto ranges = parameterRanges(state);
    std::map<juce::String, juce::String> idForOption;
    for (const auto& [id, range] : ranges)
        idForOption[optionNameForParameter(id)] = id;

    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];
        // A single dash does not make an option, so "-x" counts as a file name.
        if (!argument.startsWith("--"))
        {
            positional.add(argument);
            continue;
        }

        auto name = argument.substring(2);
        juce::String value;
        const bool hasInlineValue = name.containsChar('=');
        if (hasInlineValue)
        {
            // Only the first "=" splits, so --preset=a=b.preset gives the value "a=b.preset".
            value = name.fromFirstOccurrenceOf("=", false, false);
            name = name.upToFirstOccurrenceOf("=", false, false);
        }

        if (name == "help")
        {
            // Returns at once, so later arguments are not checked and no files need to be named.
            ParsedOptions parsed;
            parsed.helpRequested = true;
            return parsed;
        }
        if (name == "no-progress")
        {
            options.showProgress = false;
            continue;
        }

        if (!hasInlineValue)
        {
            if (i + 1 >= arguments.size())
                return failure("option --" + name + " needs a value");
            // The next argument is taken whatever it looks like, which lets a negative number
            // follow its option. Advancing i keeps it from being read again as a file name.
            value = arguments[++i];
        }

        if (name == "preset")
        {
            options.preset = juce::File::getCurrentWorkingDirectory().getChildFile(value);
            continue;
        }
        if (name == "tail")
        {
            const auto seconds = parseNumber(value);
            if (!seconds || *seconds < 0.0f || *seconds > 60.0f)
                return failure("--tail must be a number of seconds from 0 to 60, not \"" + value + "\"");
            options.tailSeconds = *seconds;
            continue;
        }

        // The fixed options were handled above, so a parameter whose option name matched one of
        // them could not be reached.
        const auto found = idForOption.find(name);
        if (found == idForOption.end())
            return failure("unknown option --" + name + " (see --help)");

        const auto& id = found->second;
        // Cannot throw, because idForOption was filled from the keys of ranges.
        const auto& range = ranges.at(id);
        const auto number = range.isSwitch  ? parseSwitch(value)
                            : isSetting(id) ? parseSetting(id, value)
                                            : parseNumber(value);
        if (!number)
            return failure("--" + name + " needs " +
                           (range.isSwitch  ? juce::String("on or off")
                            : isSetting(id) ? settingsWanted(id, range)
                                            : juce::String("a number")) +
                           ", not \"" + value + "\"");
        // Out-of-range values are refused, not clamped. This also catches an index beyond the last
        // decay time or plate.
        if (*number < range.minimum || *number > range.maximum)
            return failure("--" + name + " " + value + " is out of range (" + juce::String(range.minimum) +
                           " .. " + juce::String(range.maximum) + ")");
        // A repeated option overwrites the earlier value.
        options.parameterValues[id] = *number;
    }

    if (positional.size() != 2)
        return failure("expected an input and an output file (see --help)");

    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // getChildFile returns an absolute path unchanged, so relative and absolute names both work.
    options.input = cwd.getChildFile(positional[0]);
    options.output = cwd.getChildFile(positional[1]);

    ParsedOptions parsed;
    parsed.options = options;
    return parsed;
}
