#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "BuiltModules.h"
#include "HostDrive.h"
#include "PluginChunks.h"

// The factory presets as the .vstpreset files the install puts into the VST3 preset folders,
// loaded as a VST3 host loads a preset file: each must set the plug-in exactly as the plug-in's
// own state carrying that preset does (the same parameter values, the same state chunk, preset
// name included).
namespace
{
struct PresetFileLoader : juce::ExtensionsVisitor
{
    explicit PresetFileLoader(const juce::MemoryBlock& fileBytes) : bytes(fileBytes) {}

    void visitVST3Client(const VST3Client& client) override { loaded = client.setPreset(bytes); }

    const juce::MemoryBlock& bytes;
    bool loaded = false;
};
} // namespace

TEST(Vst3PresetFiles, EachFactoryPresetLoadsAsThePluginsOwnStateWould)
{
    const auto factory =
        juce::File(CORVANE_FACTORY_PRESET_DIR).findChildFiles(juce::File::findFiles, false, "*.preset");
    ASSERT_GE(factory.size(), 20) << CORVANE_FACTORY_PRESET_DIR;
    const juce::File folder(CORVANE_VST3_PRESET_DIR);
    EXPECT_EQ(folder.findChildFiles(juce::File::findFiles, false, "*.vstpreset").size(), factory.size())
        << "one .vstpreset per factory preset, no other";

    auto fromFile = BuiltModules::loadVst3(48000.0, 512);
    auto fromState = BuiltModules::loadVst3(48000.0, 512);
    ASSERT_NE(fromFile, nullptr);
    ASSERT_NE(fromState, nullptr);

    for (const auto& preset : factory)
    {
        SCOPED_TRACE(preset.getFileName());
        juce::MemoryBlock bytes;
        ASSERT_TRUE(
            folder.getChildFile(preset.getFileNameWithoutExtension() + ".vstpreset").loadFileAsData(bytes));
        ASSERT_GT(bytes.getSize(), 48u);
        // The SDK's layout: "VST3", version 1, then the audio component's class ID as text.
        EXPECT_EQ(juce::String(juce::CharPointer_UTF8(static_cast<const char*>(bytes.getData())), 4), "VST3");
        EXPECT_EQ(juce::String(juce::CharPointer_UTF8(static_cast<const char*>(bytes.getData()) + 8), 32),
                  "ABCDEF019182FAEB516E6D6B4372766E");

        PresetFileLoader loader(bytes);
        fromFile->getExtensions(loader);
        ASSERT_TRUE(loader.loaded);

        PluginChunks::setVst3Chunk(*fromState, HostDrive::chunkFromPresetFile(preset));

        const auto& loaded = fromFile->getParameters();
        const auto& restored = fromState->getParameters();
        ASSERT_EQ(loaded.size(), restored.size());
        for (int i = 0; i < loaded.size(); ++i)
            EXPECT_EQ(loaded[i]->getValue(), restored[i]->getValue()) << loaded[i]->getName(64);
        EXPECT_EQ(PluginChunks::vst3Chunk(*fromFile), PluginChunks::vst3Chunk(*fromState));
    }
}
