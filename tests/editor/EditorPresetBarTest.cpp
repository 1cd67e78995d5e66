// The preset bar over factory presets Alpha and Beta (and INITIALIZE) and user preset Gamma.
#include "BinaryData.h"
#include "FontFallback.h"
#include "PresetNameLabel.h"
#include "editor/EditorTestSupport.h"

#include <functional>
#include <vector>

namespace
{
// True when the font draws every character of the text as a glyph of its own. A face that lacks a
// character draws its "missing" box instead, the same box for every character, so distinct
// characters drawn with identical outlines count as missing.
bool drawsEveryCharacter(const juce::Font& font, const juce::String& text)
{
    juce::StringArray outlines;
    // Goes by whole characters, not bytes, and lays out one at a time, so the first glyph belongs
    // to the character being looked at.
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        font.getGlyphPositions(juce::String::charToString(p.getAndAdvance()), glyphs, offsets);
        juce::Path outline;
        // A glyph without an outline counts as missing, so a text containing a space gives false.
        if (glyphs.isEmpty() || !font.getTypefacePtr()->getOutlineForGlyph(glyphs.getFirst(), outline) ||
            outline.isEmpty())
            return false;
        outlines.addIfNotAlreadyThere(outline.toString());
    }
    // Equal outlines were stored once, so the sizes agree only if no two characters look the same.
    // A text that repeats a character therefore gives false even in a font that has it; pass texts
    // of distinct characters.
    return outlines.size() == text.length();
}

// Counts pixels more than about half opaque, which leaves out the faint edges of smoothed text.
int litPixels(const juce::Image& image)
{
    int lit = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt(x, y).getAlpha() > 128 ? 1 : 0;
    return lit;
}

// Each preset has its own Mix, so reading that one parameter tells which preset was loaded.
// untouchedMix belongs to none of them: if it is still there after an action, nothing was loaded.
constexpr float initializeMix = 0.05f, alphaMix = 0.1f, betaMix = 0.2f, gammaMix = 0.4f;
constexpr float untouchedMix = 0.66f;
} // namespace

class EditorPresetBar : public EditorFixture
{
  protected:
    void SetUp() override
    {
        addFactoryPreset("INITIALIZE", initializeMix);
        addFactoryPreset("Alpha", alphaMix);
        addFactoryPreset("Beta", betaMix);
        addUserPreset("Gamma", gammaMix);
        EditorFixture::SetUp();
        // Checks that the preset manager works in the test's own folders before a test writes or
        // deletes there. A fatal failure here keeps the test body from running.
        ASSERT_EQ(presets().getFolders().factory, environment.perUserFactory());
        ASSERT_EQ(presets().getFolders().user, environment.perUserUser());
    }

    // Puts the selector on an item as a user pick would, without loading anything.
    void showItem(int index, const juce::String& currentName)
    {
        // The name of the loaded preset and the selected item are separate pieces of state, and
        // this sets both without a notification. A test can therefore also make them disagree, as
        // the delete test does.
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
    // Ids do not run in step with positions: index 1 has id 2, but Gamma at index 3 has id 5. Code
    // that needs an id should ask the selector for it rather than compute it from the index.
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
    // The list has indices 0 to 3. Stepping on from 3 gives 0 and stepping back from 0 gives 3.
    // With nothing selected the index is -1, and stepping back must still land on 3 rather than on
    // an index below zero.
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
        // Puts Mix on a value no preset has, so the check at the end of the loop proves that the
        // step loaded the preset and did not merely move the selector.
        setPlain("Mix", untouchedMix);
        if (c.next)
            canvas().presetBar.selectNextPreset();
        else
            canvas().presetBar.selectPreviousPreset();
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
    // triggerClick only posts the click, so messages must be pumped before the result can be read.
    // The stepping itself is covered above; this shows that each button is wired to its own
    // direction.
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
    // The second half needs a newly opened editor, since it checks what opening does when no
    // preset name is set.
    closeEditor();

    presets().setCurrentPreset({});
    openEditor();
    pumpMessages();
    EXPECT_EQ(selector().getSelectedItemIndex(), 0);
    EXPECT_EQ(selector().getText(), "INITIALIZE");
    // The selector shows INITIALIZE here although no preset counts as loaded: the name stays empty
    // and Mix keeps its value. Shown and loaded are not the same thing.
    EXPECT_EQ(presets().getCurrentPreset(), "");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
}

TEST_F(EditorPresetBar, ChoosingTheShownItemAgainDoesNotReload)
{
    openEditor();
    selector().setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_FLOAT_EQ(plainValue("Mix"), alphaMix);
    // Mix is moved away from Alpha's 0.1, so a second load of Alpha would put it back and be
    // noticed.
    setPlain("Mix", untouchedMix);
    selector().setSelectedItemIndex(1, juce::sendNotificationAsync);
    pumpMessages();
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
    EXPECT_EQ(selector().getText(), "Alpha") << "moving a control keeps the preset's name";
}

TEST_F(EditorPresetBar, DeleteIsOfferedOnlyForTheUserPresetShown)
{
    openEditor();
    struct Case
    {
        const char* what;
        juce::String current;
        int shownIndex;
        bool offered;
    };
    // Deleting needs a loaded user preset that is also the item shown. The last case breaks the
    // second condition: Gamma is loaded, but index 2 shows Beta, and the user could delete
    // something other than what they see.
    const Case cases[] = {
        {"nothing loaded", "", 0, false},
        {"a factory preset", "Alpha", 1, false},
        {"INITIALIZE", "INITIALIZE", 0, false},
        {"a user preset", "Gamma", 3, true},
        {"a user preset that is not the one shown", "Gamma", 2, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        showItem(c.shownIndex, c.current);
        // Closes the window that an earlier case may have left open, so that its visibility below
        // comes from this case's click.
        canvas().deleteWindow.setVisible(false);
        // showItem notifies nobody, so the bar needs some time to notice the new state and update
        // the button.
        pumpMessages(150);
        EXPECT_EQ(canvas().deleteIconButton.isEnabled(), c.offered);
        EXPECT_NEAR(canvas().deleteIconButton.getAlpha(), c.offered ? 1.0f : 0.3f, 0.01f)
            << "greyed when not";
        // The button is clicked in the refused cases as well: being disabled, it must not open the
        // window.
        canvas().deleteIconButton.triggerClick();
        pumpMessages();
        EXPECT_EQ(canvas().deleteWindow.isVisible(), c.offered);
        if (c.offered)
        {
            EXPECT_EQ(canvas().deleteWindow.nameLabel.getText(), c.current);
        }
    }
}

TEST_F(EditorPresetBar, AUserPresetNamedLikeAFactoryOneCannotBeDeleted)
{
    // With a user Alpha beside the factory one, the name alone no longer tells which is meant. The
    // selection falls on index 1, the factory item, and that decides that deleting is refused.
    addUserPreset("Alpha", 0.9f);
    presets().setCurrentPreset("Alpha");
    openEditor();
    pumpMessages(150);
    EXPECT_EQ(selector().getSelectedItemIndex(), 1) << "the first match is the factory item";
    EXPECT_FALSE(canvas().deleteIconButton.isEnabled());
    // Goes past the disabled button and calls the bar directly, which shows that the method does
    // its own check.
    canvas().presetBar.openDeleteWindow();
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
}

TEST_F(EditorPresetBar, AChangedSoundIsMarkedUntilTheNextSaveOrLoad)
{
    auto& editor = openEditor();
    // The editor is put on the desktop because the mark follows from display refreshes, which an
    // editor off screen does not get.
    editor.addToDesktop(0);
    editor.setVisible(true);
    // The name label is taken to be the selector's first child. If that changes, the cast gives
    // null and the check below ends the test instead of letting it crash.
    auto* label = dynamic_cast<PresetNameLabel*>(selector().getChildComponent(0));
    ASSERT_NE(label, nullptr);
    auto& knob = canvas().mixSlider;
    const auto centre = knob.getLocalBounds().getCentre().toFloat();
    // A complete gesture of press, drag 20 pixels up and release, sent through the slider's own
    // mouse handlers, so the parameter changes the way it does for a user.
    const auto turnTheMixKnob = [&]
    {
        knob.mouseDown(mouseEventAt(knob, centre));
        knob.mouseDrag(mouseEventAt(knob, centre.translated(0.0f, -20.0f)));
        knob.mouseUp(mouseEventAt(knob, centre.translated(0.0f, -20.0f)));
        pumpMessages(150);
    };
    const auto loadAlpha = [&]
    {
        selector().setSelectedItemIndex(1, juce::sendNotificationAsync);
        pumpMessages(150);
    };
    // The steps form one sequence, each starting from the state the previous one left, so they
    // cannot be reordered or run alone. "Beta" comes out of the next button, for example, only
    // because Alpha was loaded two steps earlier.
    const std::vector<ShownNameStep> steps{
        {"freshly opened", [] {}, "INITIALIZE"},
        {"a knob turned with nothing loaded: compared with the defaults", turnTheMixKnob, "INITIALIZE *"},
        {"Alpha loaded", loadAlpha, "Alpha"},
        {"a knob turned", turnTheMixKnob, "Alpha *"},
        {"bypass switched alone",
         [&]
         {
             // Stepping on from the changed Alpha loads Beta and clears the mark. Bypass is then
             // switched, and the name must stay unmarked, because bypass does not count as a
             // change to the sound.
             canvas().nextPresetButton.triggerClick();
             pumpMessages(150);
             canvas().bypassButton.triggerClick();
             pumpMessages(150);
         },
         "Beta"},
        {"a knob turned after stepping", turnTheMixKnob, "Beta *"},
        {"saved",
         [&]
         {
             // Saving makes the current sound the one to compare with, so the mark goes although
             // no parameter moved. The next step turns the knob again to show that the comparison
             // now runs against "Mine".
             canvas().presetBar.openSaveWindow();
             canvas().saveWindow.nameEditor.insertTextAtCaret("Mine");
             canvas().presetBar.saveTypedPreset();
             pumpMessages(150);
         },
         "Mine"},
        {"turned once more", turnTheMixKnob, "Mine *"},
        {"loaded again", loadAlpha, "Alpha"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        // The star exists just in the text the label paints. The selector's own text stays the
        // plain name: for "Alpha *" it is still "Alpha".
        EXPECT_EQ(label->getShownText(), step.shown);
        EXPECT_EQ(selector().getText(), step.shown.upToFirstOccurrenceOf(" *", false, false))
            << "the item's name itself stays";
    }
}

// A host restores the plug-in's state (with its preset name), then applies a preset of its own that
// holds only parameter values: the bar names the restored preset and marks the sound as changed.
TEST_F(EditorPresetBar, AHostPresetOfValuesAloneAfterARestoreIsMarkedAsChanged)
{
    ASSERT_TRUE(presets().loadPreset("Beta"));
    juce::MemoryBlock chunk;
    // The state is taken while Beta is loaded, and Alpha is loaded afterwards, so that restoring
    // it really changes both the name and the sound.
    processor->getStateInformation(chunk);
    ASSERT_TRUE(presets().loadPreset("Alpha"));

    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    auto* label = dynamic_cast<PresetNameLabel*>(selector().getChildComponent(0));
    ASSERT_NE(label, nullptr);

    processor->setStateInformation(chunk.getData(), (int)chunk.getSize());
    pumpMessages(300);
    EXPECT_EQ(label->getShownText(), "Beta") << "the restored sound is the named one";

    // Stands for the host's own preset: a parameter value changes and no name comes with it. Mix
    // goes from Beta's 0.2 to 0.66, so the name stays and gains the mark.
    setPlain("Mix", untouchedMix);
    pumpMessages(300);
    EXPECT_EQ(label->getShownText(), "Beta *");
}

TEST_F(EditorPresetBar, LoadingAPresetLeavesBypassAsItIs)
{
    openEditor();
    struct Case
    {
        float bypassBefore;
        const char* inFile; // nullptr: the file has no Bypass value
    };
    // The four combinations of the current switch and the stored one, then a file without the
    // value. Where the two differ, a load that applied the stored value would be caught.
    const Case cases[] = {{0.0f, "1"}, {1.0f, "0"}, {1.0f, "1"}, {0.0f, "0"}, {1.0f, nullptr}};
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.bypassBefore) + " " + (c.inFile != nullptr ? c.inFile : "none"));
        const auto values = distinctValuesWithBypass(0.45f, c.inFile);
        // Every case gets a new name, "Switch 1" to "Switch 5", so each pick selects a new item;
        // choosing the item already shown would load nothing.
        const auto name = "Switch " + juce::String(++n);
        const auto file = environment.perUserUser().getChildFile(name + ".preset");
        writeFile(file, presetXml(values));
        // Kept to prove further down that loading does not write to the file.
        const auto content = file.loadFileAsString();
        // The file was added after the editor had read the folders, so the list has to be rebuilt
        // before the item can be picked.
        canvas().presetBar.rebuildPresetList();
        setPlain("Bypass", c.bypassBefore);
        setPlain("Mix", untouchedMix);

        // The newest file is expected at the end of the list. The check of the current name below
        // stops the test if the order ever differs.
        selector().setSelectedItemIndex(selector().getNumItems() - 1, juce::sendNotificationAsync);
        pumpMessages();
        ASSERT_EQ(presets().getCurrentPreset(), name);
        EXPECT_FLOAT_EQ(plainValue("Mix"), 0.45f) << "the rest of the preset applies";
        EXPECT_EQ(plainValue("Bypass"), c.bypassBefore);
        EXPECT_EQ(canvas().bypassButton.getToggleState(), c.bypassBefore > 0.5f);
        EXPECT_EQ(file.loadFileAsString(), content) << "the file keeps its value";
    }
}

TEST_F(EditorPresetBar, NamesInScriptsTheInterfaceFontLacksDrawAsText)
{
    // Fifteen bytes, three to a character, make five different characters, as drawsEveryCharacter
    // needs.
    const auto japanese =
        juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe9\x9f\xbf");
    // Two preconditions: the interface font must lack these characters, or the test would prove
    // nothing, and the fallback font must have them, or every later check would fail because of
    // the machine and not the code.
    ASSERT_FALSE(FontFallback::interfaceFontCovers(japanese));
    const auto fallback = FontFallback::forText(japanese, juce::Font(32.0f));
    ASSERT_TRUE(drawsEveryCharacter(fallback, japanese))
        << "no Japanese face found: install Debian's fonts-ipafont-gothic";
    writeFile(environment.perUserUser().getChildFile(japanese + ".preset"), presetXml(distinctValues(0.5f)));
    // Set before the editor opens, so that opening selects the item by its name.
    presets().setCurrentPreset(japanese);
    openEditor();
    pumpMessages(150);
    ASSERT_EQ(selector().getText(), japanese);

    // The preset bar.
    auto* label = dynamic_cast<PresetNameLabel*>(selector().getChildComponent(0));
    ASSERT_NE(label, nullptr);
    // The label keeps the interface font as its set font and swaps in the fallback when it paints,
    // which is why the two getters give different answers here.
    EXPECT_TRUE(drawsEveryCharacter(label->getShownFont(), japanese));
    EXPECT_FALSE(drawsEveryCharacter(label->getFont(), japanese)) << "the interface font alone draws boxes";
    EXPECT_GT(litPixels(render(*label)), 200);

    // The menu: an item drawn as the menu draws it, against the same item in the interface font.
    auto& style = dynamic_cast<Style<1>&>(selector().getLookAndFeel());
    const auto drawnItem = [&](const juce::String& text)
    {
        // The image starts out transparent, so the count covers just what the menu item draws.
        juce::Image item(juce::Image::ARGB, 730, 48, true);
        juce::Graphics g(item);
        // The flags stand for no separator, active, not highlighted, not ticked and no submenu: an
        // ordinary item at rest.
        style.drawPopupMenuItem(g, item.getBounds(), false, true, false, false, false, text, {}, nullptr,
                                nullptr);
        return litPixels(item);
    };
    EXPECT_GT(drawnItem(japanese), 200);

    // The delete window.
    canvas().presetBar.openDeleteWindow();
    ASSERT_TRUE(canvas().deleteWindow.isVisible());
    EXPECT_EQ(canvas().deleteWindow.nameLabel.getText(), japanese);
    // Unlike the preset bar's label, this one is given the fallback as its own font, so getFont is
    // the one to ask.
    EXPECT_TRUE(drawsEveryCharacter(canvas().deleteWindow.nameLabel.getFont(), japanese));
}

TEST_F(EditorPresetBar, AfterADeleteNothingIsSelectedOrLoaded)
{
    openEditor();
    selector().setSelectedItemIndex(3, juce::sendNotificationAsync);
    pumpMessages();
    ASSERT_EQ(presets().getCurrentPreset(), "Gamma");
    // Another preset loaded in place of the deleted one would change this value.
    setPlain("Mix", untouchedMix);

    canvas().presetBar.openDeleteWindow();
    ASSERT_TRUE(canvas().deleteWindow.isVisible());
    canvas().deleteWindow.deleteButton.triggerClick();
    pumpMessages();

    EXPECT_FALSE(canvas().deleteWindow.isVisible());
    EXPECT_FALSE(environment.perUserUser().getChildFile("Gamma.preset").exists());
    // The selection does not move to a neighbour. Three items are left, and neither the selector
    // nor the preset manager names one of them.
    EXPECT_EQ(selector().getSelectedItemIndex(), -1);
    EXPECT_EQ(selector().getText(), "");
    EXPECT_EQ(selector().getNumItems(), 3);
    EXPECT_EQ(presets().getCurrentPreset(), "");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);

    canvas().presetBar.openDeleteWindow();
    EXPECT_FALSE(canvas().deleteWindow.isVisible()) << "nothing to delete until a preset is loaded or saved";
}

TEST_F(EditorPresetBar, SelectorArtworkIsOpaqueWhenIdle)
{
    openEditor();
    const auto artwork =
        juce::ImageCache::getFromMemory(BinaryData::preset_dropdown_png, BinaryData::preset_dropdown_pngSize);
    ASSERT_TRUE(artwork.isValid());
    Style<1> style(artwork);
    juce::Image target(juce::Image::ARGB, 730, 64, true);
    juce::Graphics g(target);
    // The first flag says that the button is not pressed, and the four zeros leave the arrow's
    // area empty.
    style.drawComboBox(g, 730, 64, false, 0, 0, 0, 0, selector());
    int x = -1, y = -1;
    // Finds the first fully opaque pixel of the artwork, row by row; the x < 0 condition ends the
    // outer loop once the inner one has found it. If the artwork were painted with reduced
    // opacity, the same pixel in the target would be below 255.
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
    // Replaces Beta with content that is no preset before the editor reads the folder. The file
    // still gets its place at index 2, so it is refused when loading is tried and not when the
    // list is built.
    writeFile(environment.perUserFactory().getChildFile("Beta.preset"), "<op><?x?>oops</op>");
    openEditor();
    showItem(1, "Alpha");
    ASSERT_TRUE(presets().loadPreset("Alpha"));
    setPlain("Mix", untouchedMix);

    // The first attempt does not skip ahead: it tries Beta, returns the selector to Alpha, names
    // the problem and greys the item.
    canvas().presetBar.selectNextPreset();
    pumpMessages();
    EXPECT_EQ(selector().getText(), "Alpha") << "the selector shows what is loaded";
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
    EXPECT_FLOAT_EQ(plainValue("Mix"), untouchedMix);
    EXPECT_EQ(canvas().presetMessage.getText(), "Beta: NOT A VALID PRESET FILE") << "the name as written";
    EXPECT_FALSE(selector().isItemEnabled(selector().getItemId(2))) << "greyed in the menu";

    // Now that Beta is known to be refused, the step goes from index 1 straight to 3, and the
    // successful load clears the message. Stepping back passes over Beta in the same way.
    canvas().presetBar.selectNextPreset();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Gamma") << "the refused entry is passed over";
    EXPECT_EQ(canvas().presetMessage.getText(), "");
    canvas().presetBar.selectPreviousPreset();
    pumpMessages();
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
}

// A host restoring a state or applying one of its own presets (the plug-in's state with its
// preset name) sets the name behind the bar's back; the bar on screen shows it at the next display
// refresh, and browsing steps on from it.
TEST_F(EditorPresetBar, ShowsWhatTheHostLoadedAndBrowsesOnFromIt)
{
    // Produces a state that carries the given name. It leaves that name set in the running
    // processor, so the loop loads Alpha afterwards to get back to a known start.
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
    // An unknown name is shown as text while the index is -1, so the next button starts from
    // INITIALIZE. An empty name arriving from the host also gives -1, whereas opening the editor
    // with an empty name shows INITIALIZE.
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
        // Alpha was loaded through the preset manager and not through the bar, so the item is
        // selected here silently, without causing a second load.
        canvas().presetSelector.setSelectedItemIndex(1, juce::dontSendNotification);
        pumpMessages(300);
        ASSERT_EQ(selector().getText(), "Alpha");

        processor->setStateInformation(chunk.getData(), (int)chunk.getSize());
        pumpMessages(300);
        EXPECT_EQ(selector().getSelectedItemIndex(), c.shownIndex);
        EXPECT_EQ(selector().getText(), c.shownText);

        // Clicks the real button after the restore, so the step must start from the restored item
        // and not from Alpha, which was selected before.
        canvas().nextPresetButton.triggerClick();
        pumpMessages(300);
        EXPECT_EQ(presets().getCurrentPreset(), c.loadedByNext);
        EXPECT_FLOAT_EQ(plainValue("Mix"), c.mixAfterNext);
        EXPECT_EQ(selector().getText(), c.loadedByNext);
    }
}

TEST_F(EditorPresetBar, TheMenuOpensTallWhicheverItemIsChosen)
{
    // Thirty files and the four presets of the fixture make a list long enough for the menu's
    // height to be limited by the space and not by the number of items.
    for (int i = 0; i < 30; ++i)
        writeFile(environment.perUserUser().getChildFile("User " + juce::String(i) + ".preset"),
                  presetXml(distinctValues(0.5f)));
    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    pumpMessages();
    const int itemCount = selector().getNumItems();
    ASSERT_GT(itemCount, 30);
    // The chosen item varies because a popup may be placed so that the current item lies over the
    // box, which would leave little room for the last ones. The last item is then repeated in a
    // small and a large window.
    for (const auto [width, chosen] :
         {std::pair{1018, 0}, std::pair{1018, itemCount / 2}, std::pair{1018, itemCount - 1},
          std::pair{664, itemCount - 1}, std::pair{1527, itemCount - 1}})
    {
        SCOPED_TRACE(juce::String(width) + " wide, item " + juce::String(chosen));
        // The height follows from the width, so the editor keeps its aspect ratio at each size.
        editor.setSize(width, (int)((float)width / AudioPluginAudioProcessorEditor::aspectRatio));
        pumpMessages(50);
        selector().setSelectedItemIndex(chosen, juce::dontSendNotification);
        selector().showPopup();
        pumpMessages(100);
        auto& area = canvas().presetMenuArea;
        ASSERT_EQ(area.getNumChildComponents(), 1) << "the menu opens on the canvas, below the selector";
        // The menu's bounds are relative to the area that holds it. Adding the area's position
        // puts them in the same coordinates as the layout's selector rectangle used below.
        const auto menu = area.getChildComponent(0)->getBoundsInParent() + area.getPosition();
        EXPECT_GE(menu.getHeight(), 8 * selector().getHeight()) << menu.toString();
        const auto bar = CanvasLayout::presetSelector;
        EXPECT_GE(menu.getY(), bar.getBottom() - 6) << "it covers at most the selector's bottom edge";
        EXPECT_NEAR(menu.getX(), bar.getX(), 4) << "under the selector";
        // The menu must be gone before the next size is tried, or the count of one child in the
        // area would no longer hold.
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(50);
    }
}

// A name of the longest length allowed is shortened in the menu rather than widening it: the menu
// keeps the box's width and edges at every window size.
TEST_F(EditorPresetBar, ALongNameKeepsTheMenuAsWideAsTheBox)
{
    // Seven times ten characters make 70, cut to 64. The cut falls after the seventh "Long", so
    // the name does not end in a space.
    const juce::String longName = juce::String::repeatedString("Long Name ", 7).substring(0, 64);
    ASSERT_EQ(longName.length(), 64);
    writeFile(environment.perUserUser().getChildFile(longName + ".preset"), presetXml(distinctValues(0.5f)));
    auto& editor = openEditor();
    editor.addToDesktop(0);
    editor.setVisible(true);
    editor.toFront(true);
    pumpMessages();
    // The smallest window is where a long name would be most likely to push the menu wider than
    // the box.
    for (int width : {AudioPluginAudioProcessorEditor::minimumWidth, 1018})
    {
        SCOPED_TRACE(width);
        editor.setSize(width, (int)((float)width / AudioPluginAudioProcessorEditor::aspectRatio));
        pumpMessages(50);
        // The long name is expected last in the list, after Gamma, and the next check confirms it.
        selector().setSelectedItemIndex(selector().getNumItems() - 1, juce::dontSendNotification);
        ASSERT_EQ(selector().getText(), longName);
        selector().showPopup();
        pumpMessages(100);
        auto& area = canvas().presetMenuArea;
        ASSERT_EQ(area.getNumChildComponents(), 1);
        const auto menu = area.getChildComponent(0)->getBoundsInParent() + area.getPosition();
        const auto bar = CanvasLayout::presetSelector;
        // Both edges are compared, since a menu of the right width could still be shifted
        // sideways.
        EXPECT_NEAR(menu.getX(), bar.getX(), 4) << menu.toString();
        EXPECT_NEAR(menu.getRight(), bar.getRight(), 4) << menu.toString();
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(50);
    }
}
