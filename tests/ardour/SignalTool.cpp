// The Ardour session test's signal work, done with the framework's WAV reader and writer:
//
//   corvane-ardour-signal make <folder> <rate>
//     writes the test input: left.wav and right.wav (one mono file per channel, as Ardour's own
//     import stores a stereo file) and stereo.wav (both channels, for corvane-render).
//   corvane-ardour-signal add-region <session.ardour> <position> <end> <left.wav> <right.wav>
//     puts the two mono files as one stereo region at sample <position> on the session's only
//     audio track, without fades, and the session range from 0 to sample <end>: what Ardour's
//     import would have done (Ardour 7.3's Lua has no import without its GUI). The files must
//     already lie in the session's audio file folder.
//   corvane-ardour-signal frames <file.wav> <expected frames>
//     succeeds when the file is a complete WAV file of at least <expected frames> frames (its
//     header and the data it announces both there): an export that a dying process left
//     unfinished fails. Prints the frame count.
//   corvane-ardour-signal compare <actual.wav> <from> <expected.wav> <from> <length> <tolerance>
//     compares <length> samples of both files, each from its own start sample, at lag 0: the RMS of
//     the difference over the RMS of the expected part must not exceed <tolerance>. Prints the
//     relative RMS and, to tell a timing fault from a level fault, the relative RMS at the best
//     lag within +-16 samples.
#include <cmath>
#include <iostream>

#include <juce_audio_formats/juce_audio_formats.h>

#include "support/FloatWavFile.h"

namespace
{
constexpr double signalSeconds = 1.5;

int fail(const juce::String& message)
{
    std::cerr << "corvane-ardour-signal: " << message << "\n";
    return 1;
}

// Noise bursts with decaying envelopes on the left, a rising sine sweep and a click train on the
// right: broadband, with silences between, and different on each side so a swapped or summed
// channel shows.
juce::AudioBuffer<float> testSignal(double rate)
{
    const int length = (int)(signalSeconds * rate);
    juce::AudioBuffer<float> signal(2, length);
    signal.clear();
    juce::Random random(1801);
    for (int n = 0; n < length; ++n)
    {
        const double t = n / rate;
        const double burstTime = std::fmod(t, 0.375);
        const double envelope = burstTime < 0.2 ? std::exp(-burstTime * 25.0) : 0.0;
        signal.setSample(0, n, (float)(0.5 * envelope * (random.nextFloat() * 2.0f - 1.0f)));
        const double phase = 2.0 * juce::MathConstants<double>::pi * (100.0 * t + 1500.0 * t * t);
        const float click = (n % (int)(rate * 0.1)) == 0 ? 0.8f : 0.0f;
        signal.setSample(1, n, (float)(0.25 * std::sin(phase)) + click);
    }
    return signal;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, int firstChannel, int channels,
              double rate)
{
    const float* pointers[2] = {
        buffer.getReadPointer(firstChannel),
        buffer.getReadPointer(juce::jmin(firstChannel + 1, buffer.getNumChannels() - 1))};
    return writeFloatWav(file, pointers, channels, buffer.getNumSamples(), rate);
}

bool readWav(const juce::File& file, juce::AudioBuffer<float>& buffer)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels < 1)
        return false;
    buffer.setSize((int)reader->numChannels, (int)reader->lengthInSamples);
    return reader->read(&buffer, 0, (int)reader->lengthInSamples, 0, true, true);
}

// RMS of (actual - expected) over RMS of expected, both channels, actual shifted by `lag`.
double relativeRms(const juce::AudioBuffer<float>& actual, int actualFrom,
                   const juce::AudioBuffer<float>& expected, int expectedFrom, int length, int lag)
{
    double difference = 0.0, reference = 0.0;
    for (int c = 0; c < expected.getNumChannels(); ++c)
        for (int n = 0; n < length; ++n)
        {
            const int a = actualFrom + n + lag;
            const double x = a >= 0 && a < actual.getNumSamples()
                                 ? actual.getSample(juce::jmin(c, actual.getNumChannels() - 1), a)
                                 : 0.0;
            const double y = expected.getSample(c, expectedFrom + n);
            difference += (x - y) * (x - y);
            reference += y * y;
        }
    return reference > 0.0 ? std::sqrt(difference / reference) : std::sqrt(difference);
}

// Ardour 7 keeps session times in superclock ticks, written "a<ticks>".
juce::String superclock(juce::int64 samples, double rate)
{
    constexpr juce::int64 ticksPerSecond = 282240000;
    return "a" + juce::String(samples * ticksPerSecond / (juce::int64)rate);
}

int addRegion(const juce::StringArray& args)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    const auto sessionFile = cwd.getChildFile(args[1]);
    auto session = juce::parseXML(sessionFile);
    if (session == nullptr || !session->hasTagName("Session"))
        return fail("not an Ardour session: " + sessionFile.getFullPathName());
    const double rate = session->getDoubleAttribute("sample-rate");
    const juce::int64 position = args[2].getLargeIntValue(), end = args[3].getLargeIntValue();
    juce::int64 length = 0;
    juce::StringArray files;
    for (int i = 4; i < 6; ++i)
    {
        juce::AudioBuffer<float> channel;
        if (!readWav(cwd.getChildFile(args[i]), channel) || channel.getNumChannels() != 1)
            return fail("not a mono WAV file: " + args[i]);
        length = channel.getNumSamples();
        files.add(cwd.getChildFile(args[i]).getFileName());
    }

    auto* sources = session->getChildByName("Sources");
    auto* regions = session->getChildByName("Regions");
    auto* playlists = session->getChildByName("Playlists");
    auto* locations = session->getChildByName("Locations");
    auto* playlist = playlists != nullptr ? playlists->getChildByName("Playlist") : nullptr;
    if (sources == nullptr || regions == nullptr || playlist == nullptr || locations == nullptr ||
        playlist->getStringAttribute("type") != "audio")
        return fail("the session has no Sources, Regions, Locations and audio playlist");

    juce::int64 nextId = session->getStringAttribute("id-counter").getLargeIntValue() + 1;
    juce::StringArray sourceIds;
    for (const auto& name : files)
    {
        auto* source = sources->createNewChildElement("Source");
        source->setAttribute("name", name);
        source->setAttribute("type", "audio");
        source->setAttribute("flags", "");
        source->setAttribute("id", juce::String(nextId));
        source->setAttribute("natural-position", "a0");
        source->setAttribute("captured-for", "");
        source->setAttribute("channel", "0");
        source->setAttribute("origin", "");
        source->setAttribute("gain", "1");
        sourceIds.add(juce::String(nextId++));
    }

    auto region = [&](juce::XmlElement& parent, bool wholeFile, juce::int64 at)
    {
        auto* element = parent.createNewChildElement("Region");
        element->setAttribute("name", wholeFile ? "corvane-input" : "corvane-input.1");
        for (auto attribute : {"muted", "locked", "video-locked", "import", "external", "sync-marked",
                               "left-of-split", "right-of-split", "hidden", "position-locked",
                               "valid-transients", "envelope-active", "default-fade-in", "default-fade-out",
                               "fade-in-active", "fade-out-active", "layering-index", "contents"})
            element->setAttribute(attribute, "0");
        element->setAttribute("opaque", "1");
        element->setAttribute("automatic", wholeFile ? "1" : "0");
        element->setAttribute("whole-file", wholeFile ? "1" : "0");
        element->setAttribute("start", "a0");
        element->setAttribute("length", superclock(length, rate) + "@" + superclock(at, rate));
        element->setAttribute("sync-position", "a0");
        element->setAttribute("ancestral-start", "a0");
        element->setAttribute("ancestral-length", "a0@a0");
        element->setAttribute("stretch", "1");
        element->setAttribute("shift", "1");
        element->setAttribute("scale-amplitude", "1");
        element->setAttribute("id", juce::String(nextId++));
        element->setAttribute("type", "audio");
        element->setAttribute("first-edit", "nothing");
        for (int c = 0; c < 2; ++c)
        {
            element->setAttribute("source-" + juce::String(c), sourceIds[c]);
            element->setAttribute("master-source-" + juce::String(c), sourceIds[c]);
        }
        element->setAttribute("channels", "2");
    };
    region(*regions, true, 0);
    region(*playlist, false, position);

    juce::XmlElement* range = nullptr;
    for (auto* location : locations->getChildIterator())
        if (location->getStringAttribute("flags").contains("IsSessionRange"))
            range = location;
    if (range == nullptr)
    {
        range = locations->createNewChildElement("Location");
        range->setAttribute("id", juce::String(nextId++));
        range->setAttribute("name", "session");
        range->setAttribute("flags", "IsSessionRange");
        range->setAttribute("locked", "0");
        range->setAttribute("timestamp", "0");
        range->setAttribute("cue", "0");
    }
    range->setAttribute("start", "a0");
    range->setAttribute("end", superclock(end, rate));

    session->setAttribute("id-counter", juce::String(nextId + 1));
    if (!session->writeTo(sessionFile))
        return fail("cannot write " + sessionFile.getFullPathName());
    return 0;
}

int frames(const juce::StringArray& args)
{
    const auto file = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels < 1 || reader->bitsPerSample < 8)
        return fail("not a WAV file: " + args[1]);
    const auto dataBytes =
        reader->lengthInSamples * (juce::int64)reader->numChannels * reader->bitsPerSample / 8;
    std::cout << reader->lengthInSamples << "\n";
    if (file.getSize() < dataBytes)
        return fail(args[1] + " is shorter than the data its header announces");
    if (reader->lengthInSamples < args[2].getLargeIntValue())
        return fail(args[1] + " holds " + juce::String(reader->lengthInSamples) + " frames, fewer than " +
                    args[2]);
    return 0;
}

int compare(const juce::StringArray& args)
{
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    juce::AudioBuffer<float> actual, expected;
    if (!readWav(cwd.getChildFile(args[1]), actual))
        return fail("cannot read " + args[1]);
    if (!readWav(cwd.getChildFile(args[3]), expected))
        return fail("cannot read " + args[3]);
    const int actualFrom = args[2].getIntValue(), expectedFrom = args[4].getIntValue(),
              length = args[5].getIntValue();
    const double tolerance = args[6].getDoubleValue();
    if (actualFrom < 0 || expectedFrom < 0 || length <= 0 || actualFrom + length > actual.getNumSamples() ||
        expectedFrom + length > expected.getNumSamples())
        return fail("the compared range lies outside the files (" + juce::String(actual.getNumSamples()) +
                    " and " + juce::String(expected.getNumSamples()) + " samples)");

    const double atZero = relativeRms(actual, actualFrom, expected, expectedFrom, length, 0);
    int bestLag = 0;
    double best = atZero;
    for (int lag = -16; lag <= 16; ++lag)
        if (const double e = relativeRms(actual, actualFrom, expected, expectedFrom, length, lag); e < best)
            best = e, bestLag = lag;
    std::cout << "relative RMS " << atZero << " at lag 0 (tolerance " << tolerance << "); best " << best
              << " at lag " << bestLag << "\n";
    return atZero <= tolerance ? 0 : 1;
}
} // namespace

int main(int argc, char** argv)
{
    const juce::StringArray args(argv + 1, argc - 1);
    if (args.size() == 3 && args[0] == "make")
    {
        const auto folder = juce::File::getCurrentWorkingDirectory().getChildFile(args[1]);
        const double rate = args[2].getDoubleValue();
        const auto signal = testSignal(rate);
        if (!folder.createDirectory() || !writeWav(folder.getChildFile("left.wav"), signal, 0, 1, rate) ||
            !writeWav(folder.getChildFile("right.wav"), signal, 1, 1, rate) ||
            !writeWav(folder.getChildFile("stereo.wav"), signal, 0, 2, rate))
            return fail("cannot write the test signal into " + folder.getFullPathName());
        std::cout << signal.getNumSamples() << "\n";
        return 0;
    }
    if (args.size() == 7 && args[0] == "compare")
        return compare(args);
    if (args.size() == 3 && args[0] == "frames")
        return frames(args);
    if (args.size() == 6 && args[0] == "add-region")
        return addRegion(args);
    std::cerr << "usage: corvane-ardour-signal make <folder> <rate>\n"
                 "       corvane-ardour-signal add-region <session.ardour> <position> <end> <left.wav> "
                 "<right.wav>\n"
                 "       corvane-ardour-signal frames <file.wav> <expected frames>\n"
                 "       corvane-ardour-signal compare <actual.wav> <from> <expected.wav> <from> <length> "
                 "<tolerance>\n";
    return 2;
}
