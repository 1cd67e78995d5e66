// The preset bar over a library a user has built: the changed-sound mark however the sound got
// there, a list that follows its folder, the order of the names and what the menu says when the
// factory presets are missing.
#include "PresetManager.h"
#include "PresetNameLabel.h"
#include "editor/EditorTestSupport.h"

#include <functional>
#include <vector>

namespace
{
// loFiMix is the Mix in the factory preset's file and hostMix the one a test sets on top of it.
// They have to differ, since the tests expect the mark to appear when Mix goes from 0.35 to 0.8.
constexpr float loFiMix = 0.35f, hostMix = 0.8f;

// The menu's section headings after `after`, up to the next separator.
juce::StringArray headingsAfter(juce::ComboBox& box, const juce::String& after)
{
    // The flag is raised at the end of the pass, after both checks, so the heading `after` is not
    // collected itself and separators above it do not end the walk. Ordinary items in the section
    // are skipped. The list is empty when the heading is not in the menu.
    juce::StringArray headings;
    bool collecting = false;
    for (juce::PopupMenu::MenuItemIterator items(*box.getRootMenu()); items.next();)
    {
        const auto& item = items.getItem();
        if (item.isSeparator && collecting)
            break;
        if (item.isSectionHeader && collecting)
            headings.add(item.text);
        collecting = collecting || (item.isSectionHeader && item.text == after);
    }
    return headings;
}

// The box's selectable items in order. ComboBox counts only entries with an item ID, so headings
// and separators do not shift the indices.
juce::StringArray itemTexts(juce::ComboBox& box)
{
    juce::StringArray texts;
    for (int i = 0; i < box.getNumItems(); ++i)
        texts.add(box.getItemText(i));
    return texts;
}
} // namespace

class EditorPresetLibrary : public EditorFixture
{
  protected:
    // The preset file is written before the base class builds the processor, so it is already in
    // the folder when the processor starts. The scratch folders exist by then, because
    // `environment` is a member of the fixture.
    void SetUp() override
    {
        addFactoryPreset("Lo-Fi Plate", loFiMix);
        EditorFixture::SetUp();
    }

    // Relies on the name label being the box's first child and on an open editor. Tests fetch it
    // afresh, as a reference kept over closeEditor() would dangle.
    PresetNameLabel& label() { return *dynamic_cast<PresetNameLabel*>(selector().getChildComponent(0)); }

    void showEditor()
    {
        auto& editor = openEditor();
        editor.addToDesktop(0);
        editor.setVisible(true);
        pumpMessages(100);
    }

    // Opens the menu as a click would and closes it again.
    void openAndCloseTheMenu()
    {
        // Showing and dismissing both leave work on the message queue, so each is followed by a
        // pump; without the second one the menu could still be closing when the test reads the
        // list.
        selector().showPopup();
        pumpMessages(50);
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(50);
    }

    // The chunk a host would store in its session. It is a copy of its own, so it can be restored
    // into another processor after this one is gone.
    juce::MemoryBlock stateOf(AudioPluginAudioProcessor& from)
    {
        juce::MemoryBlock chunk;
        from.getStateInformation(chunk);
        return chunk;
    }
};

// However the values and the name arrive, the box marks the sound exactly when it differs from
// the named preset's file.
TEST_F(EditorPresetLibrary, TheMarkFollowsRestoresReopensAndHostPresetsOfValuesAlone)
{
    // Two chunks under the same preset name: one with the file's Mix of 0.35, one with 0.8. The
    // name is then cleared and each parameter put back to its default, so the editor opens on a
    // plain INITIALIZE and not on what the chunks were taken from.
    ASSERT_TRUE(presets().loadPreset("Lo-Fi Plate"));
    const auto unchanged = stateOf(*processor);
    setPlain("Mix", hostMix);
    const auto changed = stateOf(*processor);
    presets().setCurrentPreset({});
    for (const auto& id : ParameterIds::registrationOrder)
        parameter(id).setValueNotifyingHost(parameter(id).getDefaultValue());

    showEditor();
    // The steps build on one another and cannot be reordered: Width goes from 1.0 to 1.5 and back
    // before the restores, and the Drive steps start from the preset's own sound restored just
    // before them.
    const std::vector<ShownNameStep> steps{
        {"a fresh start", [] {}, "INITIALIZE"},
        {"Width set to 150 % by the host", [&] { setPlain("Width", 1.5f); }, "INITIALIZE *"},
        {"the host's value set back", [&] { setPlain("Width", 1.0f); }, "INITIALIZE"},
        {"a restore of a changed sound",
         [&] { processor->setStateInformation(changed.getData(), (int)changed.getSize()); }, "Lo-Fi Plate *"},
        {"a restore of the preset's own sound",
         [&] { processor->setStateInformation(unchanged.getData(), (int)unchanged.getSize()); },
         "Lo-Fi Plate"},
        {"a host preset of values alone", [&] { setPlain("Drive", 40.0f); }, "Lo-Fi Plate *"},
        {"the value set back to the preset's own", [&] { setPlain("Drive", 20.0f); }, "Lo-Fi Plate"},
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        step.act();
        // Gives timers and asynchronous updates time to reach the box before its text is read.
        pumpMessages(300);
        EXPECT_EQ(label().getShownText(), step.shown);
        EXPECT_EQ(selector().getTooltip(), step.shown) << "the full text as the box's tooltip";
    }

    // A session reopened: another instance, the editor opened after the restore.
    for (const auto& [chunk, shown] :
         {std::pair{&changed, "Lo-Fi Plate *"}, std::pair{&unchanged, "Lo-Fi Plate"}})
    {
        SCOPED_TRACE(shown);
        // The editor has to go before the processor it belongs to is replaced. The state is then
        // restored with no editor open, so the new editor has to work out the mark from what it
        // finds and cannot rely on having seen the change.
        closeEditor();
        processor = std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
        processor->setStateInformation(chunk->getData(), (int)chunk->getSize());
        showEditor();
        pumpMessages(200);
        EXPECT_EQ(label().getShownText(), shown);
    }
}

TEST_F(EditorPresetLibrary, ALongNameIsShortenedBeforeTheMarkAndShownWholeAsTheTooltip)
{
    // 30 times two letters and the four of " End" make 64 characters, wide enough to overflow the
    // label yet still within the length a preset name may have.
    const auto longName = juce::String::repeatedString("MW", 30) + " End";
    ASSERT_LE(longName.length(), PresetManager::maximumNameLength);
    ASSERT_TRUE(presets().savePreset(longName));
    showEditor();
    setPlain("Mix", hostMix);
    pumpMessages(300);

    ASSERT_EQ(label().getShownText(), longName + " *");
    // The shown text stays whole and only the drawn one is cut. The three characters dropped below
    // are the two of the mark and the one before them; what remains must be an unaltered beginning
    // of the name.
    const auto drawn = label().getDrawnText();
    EXPECT_TRUE(drawn.endsWith(" *")) << drawn;
    EXPECT_LT(drawn.length(), longName.length()) << "shortened: " << drawn;
    EXPECT_TRUE(longName.startsWith(drawn.dropLastCharacters(3))) << drawn;
    EXPECT_EQ(selector().getTooltip(), longName + " *");

    const auto font = label().getShownFont();
    const float width = (float)label().getWidth();
    for (const auto& [name, mark] : {std::pair<juce::String, juce::String>{longName, " *"},
                                     std::pair<juce::String, juce::String>{longName, ""},
                                     std::pair<juce::String, juce::String>{"Short", " *"}})
    {
        SCOPED_TRACE(name + mark);
        // Calls the fitting directly with the label's real font and width: a long name with and
        // without the mark, and a short one that needs no cut.
        const auto text = PresetNameLabel::fitted(name, mark, font, width, 1.0f);
        EXPECT_TRUE(text.endsWith(mark));
        EXPECT_LE(font.getStringWidthFloat(text), width) << text;
        // The full text is demanded only where it fits with a pixel to spare, which leaves
        // borderline widths open.
        if (font.getStringWidthFloat(name + mark) <= width - 1.0f)
            EXPECT_EQ(text, name + mark);
    }
}

TEST_F(EditorPresetLibrary, PresetsAddedRemovedOrChangedOutsideAppearAtTheNextMenuOpen)
{
    addUserPreset("Mine", 0.4f);
    showEditor();
    ASSERT_EQ(itemTexts(selector()), (juce::StringArray{"INITIALIZE", "Lo-Fi Plate", "Mine"}));

    addUserPreset("Copied In", 0.5f);
    EXPECT_FALSE(itemTexts(selector()).contains("Copied In")) << "the list stays until the menu opens";
    openAndCloseTheMenu();
    EXPECT_EQ(itemTexts(selector()), (juce::StringArray{"INITIALIZE", "Lo-Fi Plate", "Copied In", "Mine"}));

    // A file that cannot be loaded is greyed when chosen; put right outside, it is offered again.
    writeFile(environment.perUserUser().getChildFile("Mine.preset"), "not a preset");
    // Index 3 is "Mine", after INITIALIZE, "Lo-Fi Plate" and "Copied In". The synchronous
    // notification makes the failed load happen before the next line looks at the item.
    selector().setSelectedItemIndex(3, juce::sendNotificationSync);
    ASSERT_FALSE(selector().isItemEnabled(selector().getItemId(3)));
    addUserPreset("Mine", 0.45f);
    openAndCloseTheMenu();
    EXPECT_TRUE(selector().isItemEnabled(selector().getItemId(3)));

    // With "Copied In" gone, "Mine" moves from index 3 to 2, so the box keeps showing it only if
    // the selection follows the name and not the old position.
    ASSERT_TRUE(environment.perUserUser().getChildFile("Copied In.preset").deleteFile());
    presets().loadPreset("Mine");
    pumpMessages(100);
    openAndCloseTheMenu();
    EXPECT_EQ(itemTexts(selector()), (juce::StringArray{"INITIALIZE", "Lo-Fi Plate", "Mine"}));
    EXPECT_EQ(selector().getText(), "Mine") << "the box still shows the current preset";
}

TEST_F(EditorPresetLibrary, UserPresetsAreListedInOneNaturalOrderWithoutCaseOrAccents)
{
    // Written out of order on purpose. One literal is split after its escapes because a hex escape
    // takes in all hex digits that follow, and the c of "clat" is one.
    for (const auto* utf8 :
         {"Batch 10",
          "\xc3\x89"
          "clat",
          "batch 2", "Eclat", "Zinc", "\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x81\xd1\x82\xd0\xb8\xd0\xbd\xd0\xb0",
          "A Very Long Name"})
        addUserPreset(juce::String::fromUTF8(utf8), 0.5f);
    showEditor();
    // "batch 2" comes before "Batch 10" because digits compare as numbers and case is ignored.
    // "Lo-Fi Plate" stays ahead of "A Very Long Name": the user presets are sorted among
    // themselves, after the factory ones.
    juce::StringArray expected{"INITIALIZE", "Lo-Fi Plate", "A Very Long Name",
                               "batch 2",    "Batch 10",    "Eclat"};
    expected.add(juce::String::fromUTF8("\xc3\x89"
                                        "clat"));
    expected.add("Zinc");
    expected.add(juce::String::fromUTF8("\xd0\x9f\xd0\xbb\xd0\xb0\xd1\x81\xd1\x82\xd0\xb8\xd0\xbd\xd0\xb0"));
    EXPECT_EQ(itemTexts(selector()), expected);
}

// Saving through the dialog: the typed name is trimmed, and a name that differs from a user
// preset's in case only asks to replace that preset, which keeps its file and spelling; beside a
// factory preset it is refused.
TEST_F(EditorPresetLibrary, SavedNamesAreTrimmedAndComparedWithoutCase)
{
    addUserPreset("Vocal Plate", 0.4f);
    showEditor();
    auto& dialog = canvas().saveWindow;
    // Goes through the preset bar's own open and save calls. The dialog stays visible afterwards
    // if the save was refused or needs an answer.
    const auto typeAndSave = [&](const juce::String& typed)
    {
        canvas().presetBar.openSaveWindow();
        dialog.nameEditor.setText(typed, false);
        canvas().presetBar.saveTypedPreset();
        pumpMessages(100);
    };

    typeAndSave("  Pad  ");
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(presets().getCurrentPreset(), "Pad");
    EXPECT_TRUE(environment.perUserUser().getChildFile("Pad.preset").existsAsFile());

    setPlain("Mix", hostMix);
    typeAndSave("vocal plate");
    ASSERT_TRUE(dialog.isVisible()) << "asks before replacing";
    EXPECT_TRUE(dialog.getMessage().contains("Vocal Plate")) << dialog.getMessage();
    // The click is delivered through the message queue, so the preset is replaced only during the
    // pump that follows.
    dialog.replaceButton.triggerClick();
    pumpMessages(100);
    EXPECT_EQ(presets().getCurrentPreset(), "Vocal Plate");
    EXPECT_EQ(itemTexts(selector()), (juce::StringArray{"INITIALIZE", "Lo-Fi Plate", "Pad", "Vocal Plate"}));
    // No mark, although Mix was moved to 0.8 and the file first held 0.4: the replaced file now
    // holds the current sound.
    EXPECT_EQ(label().getShownText(), "Vocal Plate");

    typeAndSave("lo-fi PLATE");
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.getMessage(), "A FACTORY PRESET HAS THIS NAME");
    EXPECT_FALSE(environment.perUserUser().getChildFile("lo-fi PLATE.preset").exists());
}

// Adds nothing to the base SetUp, so no factory preset is written before a test asks for one.
class EditorWithoutFactoryPresets : public EditorFixture
{
};

TEST_F(EditorWithoutFactoryPresets, TheMenuSaysWhatIsMissingAndWhereItLooked)
{
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        juce::String firstLine;
        std::function<juce::String()> pathsLookedIn;
    };
    // The order matters: the second case creates the factory folder, and the first needs it
    // absent.
    const std::vector<Case> cases{
        {"no factory folder anywhere", [] {}, "NO FACTORY PRESET FOLDER FOUND",
         [&] {
             // The two paths are joined without a separator because the menu's lines are joined
             // that way below.
             return environment.perUserFactory().getFullPathName() +
                    environment.sharedFactory().getFullPathName();
         }},
        {"a factory folder holding only INITIALIZE", [&] { addFactoryPreset("INITIALIZE", 0.3f); },
         "NO FACTORY PRESETS IN", [&] { return environment.perUserFactory().getFullPathName(); }},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        closeEditor();
        c.prepare();
        processor = std::make_unique<AudioPluginAudioProcessor>(&AudioPluginAudioProcessorEditor::create);
        openEditor();
        auto& box = canvas().presetSelector;
        const auto lines = headingsAfter(box, "FACTORY PRESETS");
        ASSERT_GE(lines.size(), 2) << lines.joinIntoString(" | ");
        EXPECT_EQ(lines[0], c.firstLine);
        auto paths = lines;
        // Drops the lines ahead of the paths: one when a folder was found, two when none was. The
        // rest, joined with nothing between, must equal the paths exactly, so breaking them into
        // lines may neither lose nor add a character.
        paths.removeRange(0, c.firstLine == "NO FACTORY PRESETS IN" ? 1 : 2);
        EXPECT_EQ(paths.joinIntoString({}), c.pathsLookedIn()) << "the folders, whole, over lines";
        EXPECT_GT(paths.size(), 1)
            << "a long path is broken into lines that keep the menu to the box's width";
        EXPECT_EQ(itemTexts(box), juce::StringArray{"INITIALIZE"})
            << "nothing in the explanation can be chosen";
    }

    // The processor and editor of the last case are still open, so the new file has to be picked
    // up by opening the menu. The INITIALIZE file from that case is still in the folder too, yet
    // the name is listed once.
    addFactoryPreset("Hall", 0.3f);
    canvas().presetSelector.showPopup();
    pumpMessages(50);
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE(headingsAfter(canvas().presetSelector, "FACTORY PRESETS").isEmpty())
        << "the explanation goes once presets are there";
    EXPECT_EQ(itemTexts(canvas().presetSelector), (juce::StringArray{"INITIALIZE", "Hall"}));
}
