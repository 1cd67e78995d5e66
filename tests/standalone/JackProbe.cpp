// The standalone app's JACK test's own JACK client and its signal work:
//
//   corvane-jack-probe impulse <file.wav> <rate> <seconds>
//     writes the test input: a stereo impulse of 0.5 at sample 0, then silence.
//   corvane-jack-probe record <client name> <seconds> <recording.wav>
//     a JACK client with two outputs and two inputs: once something is connected to both inputs
//     (the app, which connects itself to the client its settings name) and the app has had time
//     to load its plates, it sends the impulse on both outputs in one cycle and records both
//     inputs from that cycle on. Prints the server's rate and period.
//   corvane-jack-probe compare <recording.wav> <expected.wav> <period>
//     the recording against the same impulse through corvane-render: the dry impulse at the
//     plug-in's latency plus whole JACK periods, at the expected level, then a reverb tail of the
//     expected energy, envelope and length.
#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <iostream>
#include <thread>
#include <vector>

#include <juce_audio_formats/juce_audio_formats.h>

#include "PlateReverb.h"
#include "support/FloatWavFile.h"

namespace
{
constexpr float impulseLevel = 0.5f;

int fail(const juce::String& message)
{
    std::cerr << "corvane-jack-probe: " << message << "\n";
    return 1;
}

bool writeWav(const juce::File& file, const juce::AudioBuffer<float>& buffer, double rate)
{
    return writeFloatWav(file, buffer.getArrayOfReadPointers(), buffer.getNumChannels(),
                         buffer.getNumSamples(), rate);
}

bool readWav(const juce::File& file, juce::AudioBuffer<float>& buffer, double& rate)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr || reader->numChannels != 2)
        return false;
    rate = reader->sampleRate;
    buffer.setSize(2, (int)reader->lengthInSamples);
    return reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
}

// --- record ------------------------------------------------------------------------------------

struct Probe
{
    jack_client_t* client = nullptr;
    jack_port_t* outputs[2] = {};
    jack_port_t* inputs[2] = {};
    std::atomic<bool> armed{false}, done{false};
    std::atomic<int> xruns{0};
    bool impulseSent = false;
    std::vector<float> recorded[2];
    size_t position = 0;

    // Runs on JACK's thread: writes and reads preallocated buffers only.
    static int process(jack_nframes_t frames, void* self)
    {
        auto& probe = *static_cast<Probe*>(self);
        for (int c = 0; c < 2; ++c)
        {
            auto* out = static_cast<float*>(jack_port_get_buffer(probe.outputs[c], frames));
            std::fill(out, out + frames, 0.0f);
            if (probe.armed && !probe.impulseSent)
                out[0] = impulseLevel;
        }
        if (probe.armed && !probe.impulseSent)
            probe.impulseSent = true;
        if (!probe.impulseSent || probe.done)
            return 0;
        const size_t length = probe.recorded[0].size();
        const size_t count = std::min((size_t)frames, length - probe.position);
        for (int c = 0; c < 2; ++c)
        {
            const auto* in = static_cast<const float*>(jack_port_get_buffer(probe.inputs[c], frames));
            std::copy(in, in + count, probe.recorded[c].begin() + (std::ptrdiff_t)probe.position);
        }
        probe.position += count;
        if (probe.position == length)
            probe.done = true;
        return 0;
    }

    static int xrun(void* self)
    {
        ++static_cast<Probe*>(self)->xruns;
        return 0;
    }
};

bool waitFor(const std::function<bool()>& condition, double seconds)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

int record(const juce::String& name, double seconds, const juce::File& output)
{
    Probe probe;
    jack_status_t status{};
    probe.client = jack_client_open(name.toRawUTF8(), JackNoStartServer, &status);
    if (probe.client == nullptr)
        return fail("no JACK server to connect to (status " + juce::String((int)status) + ")");
    const double rate = jack_get_sample_rate(probe.client);
    const auto period = jack_get_buffer_size(probe.client);
    for (auto& channel : probe.recorded)
        channel.assign((size_t)(seconds * rate), 0.0f);
    for (int c = 0; c < 2; ++c)
    {
        const auto index = juce::String(c + 1);
        probe.outputs[c] = jack_port_register(probe.client, ("out_" + index).toRawUTF8(),
                                              JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        probe.inputs[c] = jack_port_register(probe.client, ("in_" + index).toRawUTF8(),
                                             JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    }
    jack_set_process_callback(probe.client, &Probe::process, &probe);
    // A cycle a client missed drops audio: told, so that a failed comparison can be read.
    jack_set_xrun_callback(probe.client, &Probe::xrun, &probe);
    if (jack_activate(probe.client) != 0)
        return fail("could not activate the JACK client");
    std::cout << "rate " << rate << " period " << period << std::endl;

    const bool connected = waitFor(
        [&] { return jack_port_connected(probe.inputs[0]) > 0 && jack_port_connected(probe.inputs[1]) > 0; },
        90.0);
    if (!connected)
    {
        jack_client_close(probe.client);
        return fail("nothing connected to both inputs within 90 s");
    }
    // The app loads its plate impulse responses after opening the device; a second is plenty.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    probe.armed = true;
    const bool recorded = waitFor([&] { return probe.done.load(); }, seconds + 30.0);
    jack_client_close(probe.client);
    std::cout << "JACK reported " << probe.xruns.load() << " missed cycles (xruns) while the probe ran"
              << std::endl;
    if (!recorded)
        return fail("the recording did not finish");

    juce::AudioBuffer<float> buffer(2, (int)probe.recorded[0].size());
    for (int c = 0; c < 2; ++c)
        buffer.copyFrom(c, 0, probe.recorded[c].data(), buffer.getNumSamples());
    return writeWav(output, buffer, rate) ? 0 : fail("cannot write " + output.getFullPathName());
}

// --- compare -----------------------------------------------------------------------------------

// The first sample above half the largest magnitude of the first 50 ms: the dry impulse.
int dryImpulseAt(const juce::AudioBuffer<float>& buffer, double rate)
{
    const int search = juce::jmin(buffer.getNumSamples(), (int)(0.05 * rate));
    const float peak = buffer.getMagnitude(0, 0, search);
    for (int n = 0; n < search; ++n)
        if (std::abs(buffer.getSample(0, n)) > 0.5f * peak)
            return n;
    return -1;
}

double energy(const juce::AudioBuffer<float>& buffer, int start, int length)
{
    double sum = 0.0;
    for (int c = 0; c < 2; ++c)
        for (int n = start; n < juce::jmin(start + length, buffer.getNumSamples()); ++n)
            sum += (double)buffer.getSample(c, n) * buffer.getSample(c, n);
    return sum;
}

double decibels(double ratio)
{
    return 10.0 * std::log10(juce::jmax(ratio, 1e-30));
}

// Seconds after `start` until the energy still to come has fallen 40 dB (Schroeder's backward
// integral): the tail's length.
double fortyDecibelTime(const juce::AudioBuffer<float>& buffer, int start, double rate)
{
    const double total = energy(buffer, start, buffer.getNumSamples() - start);
    double remaining = total;
    for (int n = start; n < buffer.getNumSamples(); ++n)
    {
        if (remaining < total * 1e-4)
            return (n - start) / rate;
        remaining -= energy(buffer, n, 1);
    }
    return (buffer.getNumSamples() - start) / rate;
}

int compare(const juce::File& recordingFile, const juce::File& expectedFile, int period)
{
    juce::AudioBuffer<float> recording, expected;
    double rate = 0.0, expectedRate = 0.0;
    if (!readWav(recordingFile, recording, rate) || !readWav(expectedFile, expected, expectedRate))
        return fail("cannot read the recording or the expected output as stereo WAV files");
    if (rate != expectedRate)
        return fail("the recording is at " + juce::String(rate) + " Hz, the expected output at " +
                    juce::String(expectedRate));

    const int latency = PlateReverb::latencySamplesFor(rate);
    const int recordedDry = dryImpulseAt(recording, rate);
    const int expectedDry = dryImpulseAt(expected, rate);
    std::cout << "dry impulse: recorded at sample " << recordedDry << ", corvane-render at " << expectedDry
              << "; the plug-in's latency " << latency << ", the JACK period " << period << "\n";
    if (recordedDry < 0 || expectedDry < 0)
        return fail("no dry impulse in the recording or the expected output");
    // JACK delays a signal that goes round a client and back by whole periods (0 to 2 here).
    const int graphDelay = recordedDry - latency;
    if (graphDelay < 0 || graphDelay % period != 0 || graphDelay > 2 * period)
        return fail("the dry impulse is not at the latency plus whole JACK periods");

    bool good = true;
    const auto check = [&good](bool ok, const juce::String& what)
    {
        std::cout << (ok ? "ok: " : "FAIL: ") << what << "\n";
        good = good && ok;
    };
    const float recordedLevel = recording.getSample(0, recordedDry);
    const float expectedLevel = expected.getSample(0, expectedDry);
    check(std::abs(recordedLevel - expectedLevel) <= 0.01f * std::abs(expectedLevel),
          "dry impulse " + juce::String(recordedLevel, 4) + ", expected " + juce::String(expectedLevel, 4));

    // The tail from 1 ms after the dry impulse, window by window (100 ms) while the expected
    // tail is within 60 dB of its first window. Modulation (on by default) moves the tail's fine
    // structure from run to run, not its energy: 1.5 dB per window and 0.5 dB in all.
    const int tailStart = expectedDry + (int)(0.001 * rate);
    const int offset = recordedDry - expectedDry;
    const int window = (int)(0.1 * rate);
    const double firstWindow = energy(expected, tailStart, window);
    int windows = 0, outside = 0;
    for (int start = tailStart;
         start + window <= expected.getNumSamples() && start + offset + window <= recording.getNumSamples();
         start += window)
    {
        const double wanted = energy(expected, start, window);
        if (wanted < firstWindow * 1e-6)
            break;
        ++windows;
        const double difference = decibels(energy(recording, start + offset, window) / wanted);
        if (std::abs(difference) > 1.5)
        {
            ++outside;
            std::cout << "  window at " << (start - tailStart) / rate << " s: " << difference << " dB\n";
        }
    }
    check(windows >= 10 && outside == 0, juce::String(windows) + " windows of 100 ms of tail, " +
                                             juce::String(outside) + " of them more than 1.5 dB off");
    const int tailLength = expected.getNumSamples() - tailStart;
    const double tailDifference =
        decibels(energy(recording, tailStart + offset, tailLength) / energy(expected, tailStart, tailLength));
    check(std::abs(tailDifference) <= 0.5,
          "tail energy " + juce::String(tailDifference, 2) + " dB from expected");
    const double recordedTime = fortyDecibelTime(recording, tailStart + offset, rate);
    const double expectedTime = fortyDecibelTime(expected, tailStart, rate);
    check(std::abs(recordedTime - expectedTime) <= 0.05 * expectedTime,
          "tail falls 40 dB in " + juce::String(recordedTime, 3) + " s, expected " +
              juce::String(expectedTime, 3));
    return good ? 0 : 1;
}
} // namespace

int main(int argc, char* argv[])
{
    const juce::StringArray args(argv + 1, argc - 1);
    if (args.size() == 4 && args[0] == "impulse")
    {
        const double rate = args[2].getDoubleValue();
        juce::AudioBuffer<float> impulse(2, (int)(rate * args[3].getDoubleValue()));
        impulse.clear();
        impulse.setSample(0, 0, impulseLevel);
        impulse.setSample(1, 0, impulseLevel);
        return writeWav(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]), impulse, rate)
                   ? 0
                   : fail("cannot write " + args[1]);
    }
    if (args.size() == 4 && args[0] == "record")
        return record(args[1], args[2].getDoubleValue(),
                      juce::File::getCurrentWorkingDirectory().getChildFile(args[3]));
    if (args.size() == 4 && args[0] == "compare")
        return compare(juce::File::getCurrentWorkingDirectory().getChildFile(args[1]),
                       juce::File::getCurrentWorkingDirectory().getChildFile(args[2]), args[3].getIntValue());
    std::cerr << "usage: corvane-jack-probe impulse <file.wav> <rate> <seconds>\n"
                 "       corvane-jack-probe record <client name> <seconds> <recording.wav>\n"
                 "       corvane-jack-probe compare <recording.wav> <expected.wav> <period>\n";
    return 2;
}
