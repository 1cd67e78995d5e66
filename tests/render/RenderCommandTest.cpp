/*
 * Runs the renderer end to end on small WAV files that the tests generate. Each test gets its own
 * folder, writes its input there, starts the program through runRender and then inspects what is
 * left on disk. Successful renders are judged by the output's format and length or by comparing
 * whole files byte for byte. Refused ones are judged by a non-zero exit code together with the
 * message, the absence of output or an unchanged input.
 */
#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

// corvane-render as a user runs it: a child process with arguments, judged by its exit code, its
// message and the files it leaves behind.
namespace
{
// Holds standard output and standard error merged into one text. An exit code of -1 with "could
// not start" means that the program did not launch.
struct Result
{
    int exitCode;
    juce::String output;
};

Result runRender(const juce::StringArray& arguments)
{
    // Arguments are passed as a list, not as one command line, so a value with a space such as "5
    // sec" arrives as a single argument.
    juce::StringArray command{CORVANE_RENDER_PATH, "--no-progress"};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return {-1, "could not start"};
    // Reading comes before waiting: it drains the pipe until the child closes it. A child with
    // much to print would otherwise block on a full pipe while the test waited for it to end. The
    // two minutes below therefore bound only the time after the output has ended.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish(120000);
    return {(int)process.getExitCode(), text};
}

// Returns void because the ASSERT macros need it. A failed one leaves only this helper, and the
// calling test carries on.
void writeWav(const juce::File& file, double rate, int channels, int length, int bits = 24)
{
    juce::WavAudioFormat wav;
    ASSERT_TRUE(file.deleteFile()); // an output stream appends to an existing file
    auto stream = file.createOutputStream();
    ASSERT_NE(stream, nullptr);
    // The writer takes over the stream only if it is created. The stream is therefore lent with
    // get() and released after the null check, so that it is freed exactly once either way.
    std::unique_ptr<juce::AudioFormatWriter> writer(
        wav.createWriterFor(stream.get(), rate, (unsigned int)channels, bits, {}, 0));
    ASSERT_NE(writer, nullptr);
    stream.release();
    juce::AudioBuffer<float> buffer(channels, length);
    // Shifts each channel by one radian so that the channels differ: at the first sample, channel
    // 0 is 0 and channel 1 about 0.42. The peak of 0.5 stays clear of clipping.
    for (int c = 0; c < channels; ++c)
        for (int n = 0; n < length; ++n)
            buffer.setSample(c, n, 0.5f * std::sin(0.05f * (float)n + (float)c));
    // The writer completes the WAV header when it is destroyed on return, so the file is ready to
    // use once this function has ended.
    writer->writeFromAudioSampleBuffer(buffer, 0, length);
}

struct WavInfo
{
    double rate = 0;
    int channels = 0;
    juce::int64 length = 0;
};

// An unreadable file gives all zeros, which fails the callers' comparisons instead of
// dereferencing a null reader. The stream is handed over for good: the true argument has it
// deleted when no reader can be made.
WavInfo readInfo(const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader(
        wav.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    return {reader->sampleRate, (int)reader->numChannels, reader->lengthInSamples};
}

class RenderCommand : public ::testing::Test
{
  protected:
    // Supplies just an unused name, which SetUp turns into a folder. TearDown has to remove that
    // folder with its content before this object is destroyed, as its own clean-up deletes a
    // single file and cannot remove a folder that still holds files.
    juce::TemporaryFile folderName;
    juce::File folder;

    void SetUp() override
    {
        folder = folderName.getFile();
        ASSERT_TRUE(folder.createDirectory());
    }
    void TearDown() override { folder.deleteRecursively(); }
};
} // namespace

TEST_F(RenderCommand, RendersStereoAndMonoKeepingRateAndChannels)
{
    struct Case
    {
        double rate;
        int channels;
    };
    for (const auto& c : {Case{48000.0, 2}, Case{44100.0, 1}})
    {
        SCOPED_TRACE(c.rate);
        const auto input = folder.getChildFile("in.wav");
        const auto output = folder.getChildFile("out.wav");
        writeWav(input, c.rate, c.channels, 4000);
        // Mixes both ways of giving a value, "--mix 0.5" and "--pre-delay=20", so each form is
        // exercised.
        const auto result = runRender({"--mix", "0.5", "--pre-delay=20", "--modulate", "off", "--tail", "0.5",
                                       input.getFullPathName(), output.getFullPathName()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        const auto info = readInfo(output);
        EXPECT_EQ(info.rate, c.rate);
        EXPECT_EQ(info.channels, c.channels);
        // The tail is given in seconds and lengthens the file at its own rate: 4000 + 24000 =
        // 28000 samples at 48000 Hz, and 4000 + 22050 = 26050 at 44100 Hz.
        EXPECT_EQ(info.length, 4000 + (juce::int64)(0.5 * c.rate));
    }
}

TEST_F(RenderCommand, RefusesBadInputWithAMessageAndLeavesNoOutput)
{
    const auto good = folder.getChildFile("good.wav");
    writeWav(good, 48000.0, 2, 1000);
    const auto notWav = folder.getChildFile("notes.wav");
    notWav.replaceWithText("this is not audio");
    const auto output = folder.getChildFile("out.wav");

    struct Case
    {
        juce::StringArray arguments;
        const char* messagePart;
    };
    // Each row has one thing wrong and is otherwise valid, so the message can only come from that.
    // A bare 7 for --time is read as an index and not as seconds, hence "out of range", while "5
    // sec" is read as a decay time that is not on offer.
    const Case cases[] = {
        {{folder.getChildFile("missing.wav").getFullPathName(), output.getFullPathName()}, "does not exist"},
        {{notWav.getFullPathName(), output.getFullPathName()}, "not a readable WAV"},
        {{"--room-size", "3", good.getFullPathName(), output.getFullPathName()}, "unknown option"},
        {{"--mix", "1.5", good.getFullPathName(), output.getFullPathName()}, "out of range"},
        {{"--lowpass", "10", good.getFullPathName(), output.getFullPathName()}, "out of range"},
        {{"--drive", "loud", good.getFullPathName(), output.getFullPathName()}, "needs a number"},
        {{"--bypass", "maybe", good.getFullPathName(), output.getFullPathName()}, "on or off"},
        {{"--time", "5 sec", good.getFullPathName(), output.getFullPathName()},
         "or a decay time (1 sec, 2 sec"},
        {{"--time", "7", good.getFullPathName(), output.getFullPathName()}, "out of range"},
        {{"--plate", "Brass", good.getFullPathName(), output.getFullPathName()},
         "or a plate's name (Black, Drum"},
        {{"--preset", folder.getChildFile("none.preset").getFullPathName(), good.getFullPathName(),
          output.getFullPathName()},
         "does not exist"},
        {{good.getFullPathName()}, "expected an input and an output"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        const auto result = runRender(c.arguments);
        EXPECT_NE(result.exitCode, 0);
        EXPECT_TRUE(result.output.contains(c.messagePart)) << result.output;
        // All rows share this output path, so a file left by one would also fail the rows after
        // it.
        EXPECT_FALSE(output.exists());
    }
    // Counts files under any name, so a temporary or partly written file is caught too.
    EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2) << "nothing but the two inputs is left";
}

TEST_F(RenderCommand, NeverOverwritesItsInput)
{
    const auto input = folder.getChildFile("take.wav");
    writeWav(input, 48000.0, 2, 1000);
    juce::MemoryBlock before;
    ASSERT_TRUE(input.loadFileAsData(before));

    const auto sameName = runRender({input.getFullPathName(), input.getFullPathName()});
    EXPECT_NE(sameName.exitCode, 0);

    // The link has a different path but leads to the same file, so comparing the two arguments as
    // text would not be enough to protect the input.
    const auto link = folder.getChildFile("link.wav");
    ASSERT_TRUE(input.createSymbolicLink(link, true));
    const auto viaLink = runRender({input.getFullPathName(), link.getFullPathName()});
    EXPECT_NE(viaLink.exitCode, 0);

    juce::MemoryBlock after;
    ASSERT_TRUE(input.loadFileAsData(after));
    EXPECT_TRUE(after == before);
}

TEST_F(RenderCommand, HelpListsEveryParameterOption)
{
    const auto result = runRender({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    for (const auto* option :
         {"--bypass", "--input-gain", "--output-gain", "--time", "--mix", "--plate", "--width", "--pre-delay",
          "--lowpass", "--highpass", "--modulate", "--drive", "--preset"})
        EXPECT_TRUE(result.output.contains(option)) << option;
}

// --time and --plate take the index the plug-in stores, as before, or what it selects: a decay
// time in seconds, a plate's name in any case. Each pair renders the same file; the settings differ
// from each other, so equal files are no accident.
TEST_F(RenderCommand, TimeAndPlateTakeTheirIndexOrWhatTheySelect)
{
    const auto input = folder.getChildFile("in.wav");
    writeWav(input, 48000.0, 2, 3000);
    int renders = 0;
    // Gives each run its own output file, so bytes from an earlier run cannot be mistaken for a
    // new result. It uses EXPECT because ASSERT cannot be used in a function that returns a value.
    // A failed run may therefore return an empty block.
    auto render = [&](const juce::String& option, const juce::String& value)
    {
        const auto output = folder.getChildFile("out" + juce::String(renders++) + ".wav");
        const auto result = runRender({"--mix", "1", "--modulate", "off", option, value,
                                       input.getFullPathName(), output.getFullPathName()});
        EXPECT_EQ(result.exitCode, 0) << option << " " << value << ": " << result.output;
        juce::MemoryBlock bytes;
        output.loadFileAsData(bytes);
        return bytes;
    };
    struct Case
    {
        const char* option;
        const char* index;
        const char* selected;
    };
    // The decay times vary the spacing and case of the unit on purpose: "2.5s", "8 sec" and "1
    // SEC" must select the indexes 2, 6 and 0.
    const Case cases[] = {{"--time", "2", "2.5s"},
                          {"--time", "6", "8 sec"},
                          {"--time", "0", "1 SEC"},
                          {"--plate", "1", "drum"},
                          {"--plate", "4", "Stretched - Black"}};
    std::vector<juce::MemoryBlock> outputs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.option) + " " + c.selected);
        const auto byIndex = render(c.option, c.index);
        // Two failed runs would return equal empty blocks, so the size is checked before equality
        // is taken as proof.
        EXPECT_GT(byIndex.getSize(), 1000u);
        EXPECT_TRUE(render(c.option, c.selected) == byIndex);
        // Compares with the results of all earlier rows, so an option that was accepted but
        // ignored would be noticed.
        for (const auto& other : outputs)
            EXPECT_FALSE(other == byIndex) << "two settings rendered the same file";
        outputs.push_back(byIndex);
    }
}
