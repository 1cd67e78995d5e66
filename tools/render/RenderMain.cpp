// corvane-render: runs a WAV file through the plug-in's processor offline.

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <juce_audio_formats/juce_audio_formats.h>

#include "PluginProcessor.h"
#include "PresetFiles.h"
#include "RenderOptions.h"

namespace
{
constexpr int blockSize = 512;

// Silence run through the processor before the input, so the impulse response is fully loaded
// and the smoothers have settled when the first input sample arrives. The load spans 106,382
// samples after a prepare at any rate; the rest settles the fades.
constexpr int prerollSamples = 106382 + 4096;

// Returns the exit code for a failed render, so callers can report and leave in one statement.
int fail(const juce::String& message)
{
    std::fprintf(stderr, "corvane-render: error: %s\n", message.toRawUTF8());
    return 1;
}

// Draws on stderr, and only when that is a terminal, so redirected logs stay free of bar
// characters.
class ProgressBar
{
  public:
    explicit ProgressBar(bool enabled) : active(enabled && isatty(STDERR_FILENO) == 1) {}

    void show(juce::int64 done, juce::int64 total)
    {
        if (!active || total <= 0)
            return;
        const int percent = (int)(100 * done / total);
        // Redraws only when the whole percentage changes, not once per block.
        if (percent == lastPercent)
            return;
        lastPercent = percent;
        constexpr int width = 40;
        const int filled = percent * width / 100;
        // The carriage return overwrites the previous bar in place, and finish() ends the line. At
        // 25 percent, 10 of the 40 cells are filled.
        std::fprintf(stderr, "\r[%s%s] %3d%%", std::string((size_t)filled, '#').c_str(),
                     std::string((size_t)(width - filled), '.').c_str(), percent);
        std::fflush(stderr);
    }

    void finish()
    {
        if (active)
            std::fprintf(stderr, "\n");
    }

  private:
    bool active;
    int lastPercent = -1;
};

// IDs of the parameters that the file addresses but whose value had to be dropped.
juce::StringArray unusableParameterValues(const juce::ValueTree& tree,
                                          juce::AudioProcessorValueTreeState& state)
{
    juce::StringArray ids;
    for (const auto& child : tree)
    {
        const auto id = child.getProperty("id").toString();
        // Ids that the processor does not know are passed over; only a known parameter without a
        // value counts.
        if (state.getParameter(id) != nullptr && !child.hasProperty("value"))
            ids.addIfNotAlreadyThere(id);
    }
    return ids;
}

bool isSameFile(const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    // A file that does not exist yet cannot be the other one, so the usual case of a new output
    // ends here. The comparisons below catch links, where different paths lead to the same file.
    if (!a.exists() || !b.exists())
        return false;
    return a.getLinkedTarget() == b.getLinkedTarget() || a.getFileIdentifier() == b.getFileIdentifier();
}

// The preset goes through the plug-in's own guarded reader and mapping, so the renderer accepts
// exactly what the plug-in's preset bar accepts. A value the plug-in would replace by the
// parameter's default is refused here instead: a render must be what the preset says.
juce::String applyPreset(const juce::File& presetFile, juce::AudioProcessorValueTreeState& state)
{
    const auto name = "preset file " + presetFile.getFullPathName().quoted();
    const auto read = PresetFiles::read(presetFile, state.state.getType(), state);
    if (read.refusal == GuardedReader::Refusal::missing)
        return name + " does not exist";
    if (!read.tree.isValid())
        return name + " cannot be used: " + GuardedReader::describe(read.refusal).toLowerCase();
    // Checked before anything is applied, so a refused preset leaves the parameters as they were.
    // An empty return string means success.
    if (const auto unusable = unusableParameterValues(read.tree, state); !unusable.isEmpty())
        return name + " has no usable value for " + unusable.joinIntoString(", ");
    PresetFiles::applyParameterTree(state, read.tree);
    return {};
}

void applyParameterValues(const RenderOptions& options, juce::AudioProcessorValueTreeState& state)
{
    // The options hold plain values while the host interface takes 0 to 1; on a linear range of 0
    // to 100, 25 is sent as 0.25. The ids come from the parser's table of the processor's own
    // parameters.
    for (const auto& [id, value] : options.parameterValues)
    {
        auto* parameter = state.getParameter(id);
        parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    }
}

bool setLayoutForChannels(AudioPluginAudioProcessor& processor, int channels)
{
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    // Input and output get the same channel set. Any count other than 1 or 2 picked stereo above,
    // but is refused here before the processor is asked.
    return (channels == 1 || channels == 2) && processor.setBusesLayout(layout);
}

// Checks the files first, then sets layout and parameters before preparing the processor, so that
// the preroll already runs with the final settings. Audio goes to a temporary file that replaces
// the output only at the end; an earlier failure leaves an existing output untouched.
int render(const RenderOptions& options, AudioPluginAudioProcessor& processor)
{
    if (!options.input.existsAsFile())
        return fail("input file " + options.input.getFullPathName().quoted() + " does not exist");
    if (isSameFile(options.input, options.output))
        return fail("the output file must not be the input file");
    if (options.output.isDirectory())
        return fail("output " + options.output.getFullPathName().quoted() + " is a folder");

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(options.input.createInputStream().release(), true));
    if (reader == nullptr)
        return fail("input file " + options.input.getFullPathName().quoted() + " is not a readable WAV file");

    const int channels = (int)reader->numChannels;
    const double sampleRate = reader->sampleRate;
    if (!setLayoutForChannels(processor, channels))
        return fail("the input has " + juce::String(channels) +
                    " channels; only mono and stereo are supported");
    if (sampleRate < 8000.0 || sampleRate > 384000.0)
        return fail("unsupported sample rate " + juce::String(sampleRate));

    auto& state = processor.getValueTreeState();
    if (options.preset)
        if (const auto error = applyPreset(*options.preset, state); error.isNotEmpty())
            return fail(error);
    // Applied after the preset so that values from the command line win.
    applyParameterValues(options, state);

    // Float input stays 32-bit. Integer input keeps its depth within 16 to 24 bits, so 8-bit is
    // written as 16 and 32-bit integer as 24.
    const int bitsPerSample =
        reader->usesFloatingPointData ? 32 : juce::jlimit(16, 24, (int)reader->bitsPerSample);
    const juce::int64 inputLength = reader->lengthInSamples;
    const juce::int64 outputLength = inputLength + (juce::int64)(options.tailSeconds * sampleRate);

    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
    // Read after prepareToPlay(), so that a latency set there is taken into account.
    const int latency = processor.getLatencySamples();

    juce::TemporaryFile temporary(options.output);
    std::unique_ptr<juce::AudioFormatWriter> writer;
    if (auto stream = temporary.getFile().createOutputStream())
    {
        writer.reset(
            wav.createWriterFor(stream.get(), sampleRate, (unsigned int)channels, bitsPerSample, {}, 0));
        // The writer owns the stream only if it was created; otherwise the unique_ptr still has to
        // delete it.
        if (writer != nullptr)
            stream.release();
    }
    if (writer == nullptr)
        return fail("cannot write " + options.output.getFullPathName().quoted());

    juce::AudioBuffer<float> block(channels, blockSize);
    juce::MidiBuffer midi;

    // Rounds up to whole blocks: 110478 samples take 216 blocks, or 110592 samples. Their output
    // is thrown away.
    for (int done = 0; done < prerollSamples; done += blockSize)
    {
        block.clear();
        processor.processBlock(block, midi);
    }

    ProgressBar progress(options.showProgress);
    juce::int64 readPosition = 0;
    juce::int64 written = 0;
    juce::int64 toSkip = latency;
    while (written < outputLength)
    {
        block.clear();
        // Past the end of the input this is 0 and the block stays silent, which pushes out the
        // delayed samples and the tail. readPosition keeps growing by whole blocks; the clamp
        // absorbs the overshoot.
        const auto available = std::clamp<juce::int64>(inputLength - readPosition, 0, blockSize);
        if (available > 0)
            reader->read(&block, 0, (int)available, readPosition, true, channels > 1);
        readPosition += blockSize;

        processor.processBlock(block, midi);

        // Drops the processor's latency from the start so the output lines up with the input. With
        // a latency of 700, the first block is skipped whole; the second skips 188 samples and
        // writes 324.
        const int skip = (int)std::min<juce::int64>(toSkip, blockSize);
        toSkip -= skip;
        // Cuts the last block so that the file ends at exactly outputLength.
        const int count = (int)std::min<juce::int64>(blockSize - skip, outputLength - written);
        if (count > 0)
        {
            if (!writer->writeFromAudioSampleBuffer(block, skip, count))
                return fail("writing " + options.output.getFullPathName().quoted() + " failed");
            written += count;
        }
        progress.show(written, outputLength);
    }
    progress.finish();

    processor.releaseResources();
    // Destroying the writer completes the WAV header and closes the file, which must happen before
    // the file is moved over the target.
    writer.reset();
    if (!temporary.overwriteTargetFileWithTemporary())
        return fail("cannot write " + options.output.getFullPathName().quoted());
    return 0;
}
} // namespace

int main(int argc, char* argv[])
{
    // Declared first so that it is destroyed last: JUCE must stay initialised for as long as the
    // processor lives.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(juce::String::fromUTF8(argv[i]));

    // Needed even for --help and for bad arguments, since option names and ranges are taken from
    // its parameters.
    auto processor = std::make_unique<AudioPluginAudioProcessor>();
    const auto parsed = parseRenderOptions(arguments, processor->getValueTreeState());
    if (parsed.helpRequested)
    {
        std::printf("%s", renderUsage(processor->getValueTreeState()).toRawUTF8());
        return 0;
    }
    if (!parsed.options)
    {
        std::fprintf(stderr, "corvane-render: error: %s\n", parsed.error.toRawUTF8());
        // Exit code 2 marks a bad command line; a failed render gives 1.
        return 2;
    }
    return render(*parsed.options, *processor);
}
