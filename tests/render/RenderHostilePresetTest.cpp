// corvane-render --preset over the table of hostile inputs: it refuses what it cannot use with a
// message and a non-zero exit, fast, leaving nothing behind; what it renders is finite.
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

#include "presets/HostileInputs.h"

namespace HostileRender
{
struct Run
{
    // Stays -1 when the process could not start. The output is then empty too, so the check for a
    // message fails even where a non-zero exit is expected.
    int exitCode = -1;
    juce::String output;
    double milliseconds = 0;
};

Run runRenderTimed(const juce::StringArray& arguments)
{
    juce::StringArray command{CORVANE_RENDER_PATH, "--no-progress"};
    command.addArray(arguments);
    juce::ChildProcess process;
    // The time covers starting the process, reading its output and its exit, so it includes
    // start-up costs that the test subtracts later.
    const auto start = juce::Time::getMillisecondCounterHiRes();
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {};
    Run run;
    // Emptied before the wait, since a child blocked on a full pipe would not end.
    run.output = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    run.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
    run.exitCode = (int)process.getExitCode();
    return run;
}

// Expects that the file does not exist yet, because an output stream would append to it.
void writeShortWav(const juce::File& file)
{
    juce::WavAudioFormat wav;
    auto stream = file.createOutputStream();
    ASSERT_NE(stream, nullptr);
    std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(stream.get(), 48000.0, 2, 24, {}, 0));
    ASSERT_NE(writer, nullptr);
    stream.release();
    // A square wave at 0.7 that changes sign every 40 samples, which is 600 Hz at 48000 Hz. Its
    // steep edges and high level load the processing more than a soft sine would.
    juce::AudioBuffer<float> buffer(2, 2000);
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            buffer.setSample(c, n, (n / 40) % 2 == 0 ? 0.7f : -0.7f);
    writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples());
}

// Returns -1 for a file that cannot be opened, so a missing or broken output also fails the
// comparison with 0.
int nonFiniteSamples(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return -1;
    juce::AudioBuffer<float> buffer((int)reader->numChannels, (int)reader->lengthInSamples);
    reader->read(&buffer, 0, buffer.getNumSamples(), 0, true, true);
    int bad = 0;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int n = 0; n < buffer.getNumSamples(); ++n)
            bad += std::isfinite(buffer.getSample(c, n)) ? 0 : 1;
    return bad;
}
TEST(RenderHostilePresets, RefusesWhatItCannotUseFastAndRendersTheRestFinite)
{
    const juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory());
    const auto input = folder.getChildFile("in.wav");
    writeShortWav(input);
    const auto preset = folder.getChildFile("x.preset");
    const auto output = folder.getChildFile("out.wav");

    for (const auto& c : HostileInputs::cases())
    {
        // All cases use the same preset path, so the folder holds the same file names in every
        // pass.
        ASSERT_TRUE(HostileInputs::make(c, preset)) << c.label;
        // Taken once the preset is in place and before the run, so it holds the input and the
        // preset but no output.
        const auto before = HostileInputs::snapshot(folder);

        const auto run = runRenderTimed(
            {"--preset", preset.getFullPathName(), input.getFullPathName(), output.getFullPathName()});

        // The command is strict: a preset that could be read but would lose values counts as
        // refused here, along with those refused outright.
        const bool usable = c.outcome != HostileInputs::Outcome::refused && !c.dropsValues;
        if (usable)
        {
            EXPECT_EQ(run.exitCode, 0) << c.label << ": " << run.output;
            EXPECT_EQ(nonFiniteSamples(output), 0) << c.label;
            // Removes the expected output so that the folder can match the snapshot again. After a
            // refusal nothing is removed, and a leftover output fails that comparison.
            EXPECT_TRUE(output.deleteFile());
        }
        else
        {
            EXPECT_NE(run.exitCode, 0) << c.label;
            EXPECT_TRUE(run.output.contains("preset file")) << c.label << ": " << run.output;
            // Against a run that stops at its options, after the same start-up: the machine may
            // be busy, but the preset itself must cost less than a second.
            const auto startUp =
                runRenderTimed({"--unknown-option", input.getFullPathName(), output.getFullPathName()});
            // With 300 ms for the bare start and 450 ms for this run, the preset is charged 150
            // ms.
            EXPECT_LT(run.milliseconds - startUp.milliseconds, 1000.0) << c.label;
        }
        EXPECT_EQ(HostileInputs::snapshot(folder), before) << c.label;
    }
    folder.deleteRecursively();
}
} // namespace HostileRender
