// The preset bar over factory presets Alpha and Beta (and INITIALIZE) and user preset Gamma.
#include "editor/EditorTestSupport.h"
#include "resources/BinaryData.h"

namespace
{
constexpr float initializeMix = 0.05f, alphaMix = 0.1f, betaMix = 0.2f, gammaMix = 0.4f;
constexpr float untouchedMix = 0.66f;
} // namespace

class EditorPresetBar : public EditorFixture
{
  protected:
    void SetUp() override
    {
        writeFile(environment.perUserFactory().getChildFile("INITIALIZE.preset"),
                  presetXml(distinctValues(initializeMix)));
        writeFile(environment.perUserFactory().getChildFile("Alpha.preset"),
                  presetXml(distinctValues(alphaMix)));
        writeFile(environment.perUserFactory().getChildFile("Beta.preset"),
                  presetXml(distinctValues(betaMix)));
        writeFile(environment.perUserUser().getChildFile("Gamma.preset"),
                  presetXml(distinctValues(gammaMix)));
        EditorFixture::SetUp();
        ASSERT_EQ(presets().getFolders().factory, environment.perUserFactory());
        ASSERT_EQ(presets().getFolders().user, environment.perUserUser());
    }

    PresetManager& presets() { return processor->getPresetManager(); }
    juce::ComboBox& selector() { return canvas().presetSelector; }

    // Puts the selector on an item as a user pick would, without loading anything.
    void showItem(int index, const juce::String& currentName)
    {
        presets().setCurrentPreset(currentName);
        selector().setSelectedItemIndex(index, juce::dontSendNotification);
    }
};

TEST_F(EditorPresetBar, ListsInitializeThenFactoryThenUserItems)
{
    openEditor();
    ASSERT_EQ(selector().getNumItems(), 4);
    const juce::StringArray expected{"INITIALIZE", "Alpha", "Beta", "Gamma"};
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(selector().getItemText(i), expected[i]) << i;
    EXPECT_EQ(selector().getItemId(0), 1);
    EXPECT_EQ(selector().getItemId(1), 2);
    EXPECT_EQ(selector().getItemId(3), 2 + 3);
    EXPECT_EQ(selector().getTextWhenNothingSelected(), "NO PRESET SELECTED");
    EXPECT_EQ(selector().getTextWhenNoChoicesAvailable(), "NO PRESET FOUND");
}

TEST_F(EditorPresetBar, NextAndPreviousWrapAndLoad)
{
    openEditor();
    struct Case
    {
        const char* what;
        int from;
        juce::String fromName;
        bool next;
        int to;
        juce::String loaded;
        float mix;
    };
    const Case cases[] = {
        {"next from Gamma wraps to INITIALIZE", 3, "Gamma", true, 0, "INITIALIZE", initializeMix},
        {"previous from INITIALIZE wraps to Gamma", 0, "INITIALIZE", false, 3, "Gamma", gammaMix},
        {"next from Beta runs into the user presets", 2, "Beta", true, 3, "Gamma", gammaMix},
        {"previous from Gamma runs back to Beta", 3, "Gamma", false, 2, "Beta", betaMix},
        {"next with nothing selected starts at INITIALIZE", -1, "", true, 0, "INITIALIZE", initializeMix},
        {"previous with nothing selected starts at the end", -1, "", false, 3, "Gamma", gammaMix},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        showItem(c.from, c.fromName);
        setPlain("Mix", untouchedMix);
        if (c.next)
            canvas().selectNextPreset();
        else
            canvas().selectPreviousPreset();
        pumpMessages();
        EXPECT_EQ(selector().getSelectedItemIndex(), c.to);
        EXPECT_EQ(presets().getCurrentPreset(), c.loaded);
        EXPECT_FLOAT_EQ(plainValue("Mix"), c.mix);
    }
}

TEST_F(EditorPresetBar, StepButtonsAreConnected)
{
    openEditor();
    showItem(1, "Alpha");
    canvas().nextPresetButton.triggerClick();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Beta");
    canvas().previousPresetButton.triggerClick();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
}

TEST_F(EditorPresetBar, OpeningShowsTheCurrentPresetWithoutLoadingIt)
{
    presets().setCurrentPreset("Beta");
    setPlain("Mix", untouchedMix);
    openEditor();
    pumpMessages();
    EXPECT_EQ(selector().getSelectedItemIndex(), 2);
    EXPECT_EQ(selector().getText(), "Beta");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
    closeEditor();

    presets().setCurrentPreset({});
    openEditor();
    pumpMessages();
    EXPECT_EQ(selector().getSelectedItemIndex(), 0);
    EXPECT_EQ(selector().getText(), "INITIALIZE");
    EXPECT_EQ(presets().getCurrentPreset(), "");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
}

TEST_F(EditorPresetBar, ChoosingTheShownItemAgainDoesNotReload)
{
    openEditor();
    selector().setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_FLOAT_EQ(plainValue("Mix"), alphaMix);
    setPlain("Mix", untouchedMix);
    selector().setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpMessages();
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
    EXPECT_EQ(selector().getText(), "Alpha") << "moving a control keeps the preset's name";
}

TEST_F(EditorPresetBar, DeleteOpensOnlyForAUserPreset)
{
    openEditor();
    struct Case
    {
        juce::String current;
        bool opens;
    };
    for (const auto& c :
         {Case{"", false}, Case{"Alpha", false}, Case{"INITIALIZE", false}, Case{"Gamma", true}})
    {
        SCOPED_TRACE(c.current);
        presets().setCurrentPreset(c.current);
        canvas().deleteWindow.setVisible(false);
        canvas().deleteIconButton.triggerClick();
        pumpMessages();
        EXPECT_EQ(canvas().deleteWindow.isVisible(), c.opens);
        if (c.opens)
        {
            EXPECT_EQ(canvas().deleteWindow.nameLabel.getText(), c.current);
        }
    }
}

TEST_F(EditorPresetBar, AUserPresetNamedLikeAFactoryOneCannotBeDeleted)
{
    writeFile(environment.perUserUser().getChildFile("Alpha.preset"), presetXml(distinctValues(0.9f)));
    presets().setCurrentPreset("Alpha");
    openEditor();
    EXPECT_EQ(selector().getSelectedItemIndex(), 1) << "the first match is the factory item";
    canvas().openDeleteWindow();
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
}

TEST_F(EditorPresetBar, AfterADeleteNothingIsSelectedOrLoaded)
{
    openEditor();
    selector().setSelectedItemIndex(3, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_EQ(presets().getCurrentPreset(), "Gamma");
    setPlain("Mix", untouchedMix);

    canvas().openDeleteWindow();
    ASSERT_TRUE(canvas().deleteWindow.isVisible());
    canvas().deleteWindow.deleteButton.triggerClick();
    pumpMessages();

    EXPECT_FALSE(canvas().deleteWindow.isVisible());
    EXPECT_FALSE(environment.perUserUser().getChildFile("Gamma.preset").exists());
    EXPECT_EQ(selector().getSelectedItemIndex(), -1);
    EXPECT_EQ(selector().getText(), "");
    EXPECT_EQ(selector().getNumItems(), 3);
    EXPECT_EQ(presets().getCurrentPreset(), "");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);

    canvas().openDeleteWindow();
    EXPECT_FALSE(canvas().deleteWindow.isVisible()) << "nothing to delete until a preset is loaded or saved";
}

TEST_F(EditorPresetBar, SelectorArtworkIsOpaqueWhenIdle)
{
    openEditor();
    const auto artwork =
        juce::ImageCache::getFromMemory(BinaryData::preset_dropdown_png, BinaryData::preset_dropdown_pngSize);
    ASSERT_TRUE(artwork.isValid());
    Style<1, 1, 0, 0> style(artwork);
    juce::Image target(juce::Image::ARGB, 730, 64, true);
    juce::Graphics g(target);
    style.drawComboBox(g, 730, 64, false, 0, 0, 0, 0, selector());
    int x = -1, y = -1;
    for (int yy = 0; yy < 64 && x < 0; ++yy)
        for (int xx = 0; xx < 730; ++xx)
            if (artwork.getPixelAt(xx, yy).getAlpha() == 255)
            {
                x = xx;
                y = yy;
                break;
            }
    ASSERT_GE(x, 0);
    EXPECT_EQ(target.getPixelAt(x, y).getAlpha(), 255) << "fully opaque when neither hovered nor pressed";
}

TEST_F(EditorPresetBar, ARefusedPresetKeepsTheLoadedOneShownAndIsSteppedOver)
{
    writeFile(environment.perUserFactory().getChildFile("Beta.preset"), "<op><?x?>oops</op>");
    openEditor();
    showItem(1, "Alpha");
    ASSERT_TRUE(presets().loadPreset("Alpha"));
    setPlain("Mix", untouchedMix);

    canvas().selectNextPreset();
    pumpMessages();
    EXPECT_EQ(selector().getText(), "Alpha") << "the selector shows what is loaded";
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
    EXPECT_EQ(canvas().getPresetMessage(), "BETA: NOT A VALID PRESET FILE");
    EXPECT_FALSE(selector().isItemEnabled(selector().getItemId(2))) << "greyed in the menu";

    canvas().selectNextPreset();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Gamma") << "the refused entry is passed over";
    EXPECT_EQ(canvas().getPresetMessage(), "");
    canvas().selectPreviousPreset();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
}

// A host restoring a state or applying one of its own presets (the plug-in's state with its
// preset name) sets the name behind the bar's back; the bar on screen shows it at the next display
// refresh, and browsing steps on from it.
TEST_F(EditorPresetBar, ShowsWhatTheHostLoadedAndBrowsesOnFromIt)
{
    auto chunkNaming = [this](const juce::String& name)
    {
        presets().setCurrentPreset(name);
        juce::MemoryBlock chunk;
        processor->getStateInformation(chunk);
        return chunk;
    };
    struct Case
    {
        const char* what;
        juce::String restoredName;
        int shownIndex;
        juce::String shownText;
        juce::String loadedByNext;
        float mixAfterNext;
    };
    const Case cases[] = {
        {"a factory preset", "Beta", 2, "Beta", "Gamma", gammaMix},
        {"a user preset", "Gamma", 3, "Gamma", "INITIALIZE", initializeMix},
        {"INITIALIZE", "INITIALIZE", 0, "INITIALIZE", "Alpha", alphaMix},
        {"a preset this machine does not have", "From Elsewhere", -1, "From Elsewhere", "INITIALIZE",
         initializeMix},
        {"no preset", "", -1, "", "INITIALIZE", initializeMix},
    };
    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const auto chunk = chunkNaming(c.restoredName);
        ASSERT_TRUE(presets().loadPreset("Alpha"));
        canvas().presetSelector.setSelectedItemIndex(1, juce::dontSendNotification);
        pumpMessages(300);
        ASSERT_EQ(selector().getText(), "Alpha");

        processor->setStateInformation(chunk.getData(), (int)chunk.getSize());
        pumpMessages(300);
        EXPECT_EQ(selector().getSelectedItemIndex(), c.shownIndex);
        EXPECT_EQ(selector().getText(), c.shownText);

        canvas().nextPresetButton.triggerClick();
        pumpMessages(300);
        EXPECT_EQ(presets().getCurrentPreset(), c.loadedByNext);
        EXPECT_FLOAT_EQ(plainValue("Mix"), c.mixAfterNext);
        EXPECT_EQ(selector().getText(), c.loadedByNext);
    }
}
