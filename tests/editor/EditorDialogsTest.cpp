// The save and delete dialogs: the name field, Return, outside clicks, cancelling and failures.
#include "CanvasLayout.h"
#include "PresetNames.h"
#include "editor/EditorTestSupport.h"

#include <functional>
#include <vector>

// Drives the save and delete windows of a live editor and checks what ends up on disk, in the
// preset manager and in the preset bar. A test usually prepares preset files or the current
// preset, opens a window through the preset bar, types or presses, then pumps the message loop
// before it looks at the outcome. The pumping matters because JUCE posts button clicks and
// text-change callbacks as messages, so checks made earlier would see the old state. Fixture
// helpers give the save window, the path of a user preset, and two ways to send a key.
class EditorDialogs : public EditorFixture
{
  protected:
    // The base fixture has to be set up before the editor can be opened. The editor goes on screen
    // because JUCE gives keyboard focus only to components that are showing, and several tests
    // check focus or send keys through it.
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditorOnScreen();
    }

    SaveWindow& saveWindow() { return canvas().saveWindow; }
    juce::File userPreset(const juce::String& name) const
    {
        return environment.perUserUser().getChildFile(name + ".preset");
    }

    // Return goes straight to the name field, wherever the focus is. Tests can therefore move the
    // focus away first and still press Return; pressKey, by contrast, does nothing when no
    // component has the focus.
    void pressReturn() { saveWindow().nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }

    // Delivers a key as the window's peer does: to the focused component, then up its parents.
    static void pressKey(const juce::KeyPress& key)
    {
        // The walk ends at the first component that reports the key as used, so a key the name
        // field does not consume can still reach the window around it.
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr;
             c = c->getParentComponent())
            if (c->keyPressed(key))
                return;
    }
};

TEST_F(EditorDialogs, NameFieldKeepsWhatAFileNameCanHoldAndNamesWhatItRefuses)
{
    auto& field = saveWindow().nameEditor;
    struct Case
    {
        juce::String typed;
        juce::String kept;
        juce::String message;
    };
    const auto cafe = juce::String::fromUTF8("Caf\xc3\xa9 (Long) #2, v1.5");
    const auto japanese =
        juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\xe3\x81\xae\xe9\x9f\xbf");
    const auto greekCyrillic = juce::String::fromUTF8("\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd "
                                                      "\xd0\x9a\xd0\xb8\xd1\x80");
    // Typed text stays in the field even when it is refused; only the message differs. In
    // "a:b\c/d" three characters are refused, and the message lists them in the order they occur.
    // Spaces alone bring no message while typing, since a blank name is turned down only when
    // saving.
    const Case cases[] = {
        {"Vocal Plate-2_b", "Vocal Plate-2_b", ""},
        {cafe, cafe, ""},
        {japanese, japanese, ""},
        {greekCyrillic, greekCyrillic, ""},
        {"Wow! *?<>|\"", "Wow! *?<>|\"", ""},
        {"   ", "   ", ""},
        {"Lead/Vox", "Lead/Vox", "\"/\" CANNOT BE PART OF A NAME"},
        {"a:b\\c/d", "a:b\\c/d", "\":\" \"\\\" \"/\" CANNOT BE PART OF A NAME"},
        {"tab\there", "tab\there", "CONTROL CHARACTERS CANNOT BE PART OF A NAME"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.typed);
        // One field serves the whole table, so it is emptied and the pending callbacks are run
        // before the next text goes in. Otherwise the text or message of the previous case could
        // leak into this one.
        field.clear();
        pumpMessages();
        field.insertTextAtCaret(c.typed);
        pumpMessages();
        EXPECT_EQ(field.getText(), c.kept);
        EXPECT_EQ(saveWindow().getMessage(), c.message);
    }
    field.clear();
    // This makes 30 times 4, or 120 characters, well past the 64 a saved name may have. Length is
    // judged on saving, so the field has to keep the whole text for the message to count it.
    const auto longName = juce::String::repeatedString("Long", 30);
    field.insertTextAtCaret(longName);
    EXPECT_EQ(field.getText(), longName) << "the field does not cut a name short";
}

TEST_F(EditorDialogs, NamesInAnyScriptAreSavedAndListedAsTyped)
{
    const auto cafe = juce::String::fromUTF8("Caf\xc3\xa9 (Long) #2, v1.5");
    const auto japanese = juce::String::fromUTF8("\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e");
    for (const auto& name : {cafe, japanese})
    {
        SCOPED_TRACE(name);
        canvas().presetBar.openSaveWindow();
        // On the second pass the first name is already the current user preset, so the window
        // opens with it selected and this insertion replaces it. Without that selection the two
        // names would run together and the file checked below would not exist.
        saveWindow().nameEditor.insertTextAtCaret(name);
        pressReturn();
        pumpMessages();
        EXPECT_FALSE(saveWindow().isVisible());
        EXPECT_TRUE(userPreset(name).existsAsFile());
        EXPECT_EQ(canvas().presetSelector.getText(), name);
    }
    // Membership is checked rather than position, so the test does not depend on how names in
    // different scripts are sorted.
    const auto listed = presets().getUserPresets();
    EXPECT_EQ(listed.size(), 2);
    EXPECT_TRUE(listed.contains(cafe) && listed.contains(japanese)) << listed.joinIntoString("|");
}

TEST_F(EditorDialogs, SaveIconOpensTheDialogWithTheFocusInTheNameField)
{
    canvas().saveIconButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_TRUE(saveWindow().nameEditor.hasKeyboardFocus(false));
}

TEST_F(EditorDialogs, ReturnWithAnEmptyNameKeepsTheDialogAndTheFocus)
{
    canvas().presetBar.openSaveWindow();
    pumpMessages();
    // Takes the focus away from the name field, so that finding it there afterwards shows that the
    // refused Return brought it back.
    canvas().presetSelector.grabKeyboardFocus();
    pressReturn();
    pumpMessages();
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_TRUE(saveWindow().nameEditor.hasKeyboardFocus(false));
    EXPECT_EQ(environment.perUserUser().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(saveWindow().getMessage(), "ENTER A NAME");
}

TEST_F(EditorDialogs, ReturnWithANameSavesClosesAndSelectsWithoutReloading)
{
    setPlain("Mix", 0.61f);
    canvas().presetBar.openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("My Plate");
    // Mix moves from 0.61 to 0.62 while the window is open. If saving put back the values from the
    // moment of opening, the last check would read 0.61.
    setPlain("Mix", 0.62f);
    pressReturn();
    pumpMessages();

    EXPECT_FALSE(saveWindow().isVisible());
    EXPECT_TRUE(userPreset("My Plate").existsAsFile());
    EXPECT_EQ(presets().getCurrentPreset(), "My Plate");
    EXPECT_EQ(canvas().presetSelector.getText(), "My Plate");
    EXPECT_EQ(saveWindow().nameEditor.getText(), "") << "the field is emptied after a save";
    EXPECT_FLOAT_EQ(plainValue("Mix"), 0.62f);
}

TEST_F(EditorDialogs, ANameOfOnlySpacesIsRefusedWithAMessage)
{
    canvas().presetBar.openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("  ");
    // Uses the button instead of Return, so the refusal of blank names is checked on this route as
    // well.
    saveWindow().saveButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE(userPreset("  ").existsAsFile());
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_EQ(saveWindow().getMessage(), "ENTER A NAME");
    EXPECT_EQ(presets().getUserPresets(), juce::StringArray());
}

TEST_F(EditorDialogs, AFailedSaveKeepsTheDialogOpenWithAMessageAndChangesNothingElse)
{
    // Gives the manager a current name that differs from the one about to be typed, so a failed
    // save that switched presets would show up. No file of that name is needed.
    presets().setCurrentPreset("Before");
    canvas().presetBar.rebuildPresetList();
    pumpMessages();
    // The list and the shown text are recorded before the folder is broken, to be compared after
    // the failed save.
    const int itemsBefore = canvas().presetSelector.getNumItems();
    const auto shownBefore = canvas().presetSelector.getText();
    // A plain file where the user preset folder should be: nothing can be written into it.
    const auto userFolder = presets().getFolders().user;
    ASSERT_TRUE(userFolder.deleteRecursively());
    ASSERT_TRUE(userFolder.replaceWithText("not a folder"));

    canvas().presetBar.openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("Blocked");
    pressReturn();
    pumpMessages();

    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_NE(saveWindow().getMessage(), "");
    EXPECT_EQ(saveWindow().nameEditor.getText(), "Blocked");
    EXPECT_EQ(presets().getCurrentPreset(), "Before");
    EXPECT_EQ(canvas().presetSelector.getNumItems(), itemsBefore);
    EXPECT_EQ(canvas().presetSelector.getText(), shownBefore);

    // Puts a real folder back in place of the file, so that the second attempt can succeed from
    // the same open window.
    ASSERT_TRUE(userFolder.deleteFile());
    ASSERT_TRUE(userFolder.createDirectory());
    // The failed save left "Blocked" in the field with the caret behind it, so this yields
    // "Blocked2", the name expected on disk below.
    saveWindow().nameEditor.insertTextAtCaret("2");
    pumpMessages();
    EXPECT_EQ(saveWindow().getMessage(), "") << "editing the name clears the message";
    pressReturn();
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());
    EXPECT_TRUE(userPreset("Blocked2").existsAsFile());
    EXPECT_EQ(presets().getCurrentPreset(), "Blocked2");
}

TEST_F(EditorDialogs, TheSaveWindowOpensEmptyOrWithTheCurrentUserPresetSelected)
{
    writeFile(userPreset("Mine"), presetXml(distinctValues(0.5f)));
    writeFile(presets().getFolders().factory.getChildFile("Alpha.preset"), presetXml(distinctValues(0.6f)));
    // Each case opens the window, types, closes it in its own way and opens it again. What the
    // second opening shows must depend on the loaded preset alone, never on the abandoned text.
    struct Case
    {
        const char* what;
        juce::String loaded;               // the preset shown in the bar when the window opens
        std::function<void()> closeBefore; // how the earlier typing ended
        juce::String shown;
    };
    const std::vector<Case> cases{
        {"after Cancel", "", [this] { saveWindow().cancelButton.triggerClick(); }, ""},
        {"after Escape", "", [] { pressKey(juce::KeyPress(juce::KeyPress::escapeKey)); }, ""},
        {"after a click outside", "",
         [this] {
             // The point (10, 10) lies left of and above the panel, which starts at (401, 195), so
             // the press counts as outside.
             saveWindow().mouseDown(mouseEventAt(saveWindow(), {10.0f, 10.0f}));
         },
         ""},
        {"with a user preset loaded", "Mine", [this] { saveWindow().cancelButton.triggerClick(); }, "Mine"},
        {"with a factory preset loaded", "Alpha", [this] { saveWindow().cancelButton.triggerClick(); }, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.loaded.isNotEmpty())
        {
            ASSERT_TRUE(presets().loadPreset(c.loaded));
        }
        else
            presets().setCurrentPreset({});
        canvas().presetBar.rebuildPresetList();
        canvas().presetBar.openSaveWindow();
        // Lets the focus settle in the name field before typing. The Escape case sends its key to
        // whichever component has the focus, so it depends on this.
        pumpMessages();
        saveWindow().nameEditor.insertTextAtCaret("Half typed");
        c.closeBefore();
        pumpMessages();
        ASSERT_FALSE(saveWindow().isVisible());

        canvas().saveIconButton.triggerClick();
        pumpMessages();
        EXPECT_EQ(saveWindow().nameEditor.getText(), c.shown);
        EXPECT_EQ(saveWindow().nameEditor.getHighlightedText(), c.shown) << "selected, so typing replaces it";
        saveWindow().nameEditor.insertTextAtCaret("New");
        EXPECT_EQ(saveWindow().nameEditor.getText(), "New");
        // Hides the window directly, so the next case starts from a closed one without going
        // through any of the closing routes under test.
        saveWindow().setVisible(false);
    }
}

TEST_F(EditorDialogs, SavingOverAUserPresetAsksFirst)
{
    writeFile(userPreset("Mine"), presetXml(distinctValues(0.5f)));
    // The file's text serves as the reference for whether anything was written. Mix is then set to
    // 0.77, a value that should reach the file only after Replace is pressed.
    const auto before = userPreset("Mine").loadFileAsString();
    setPlain("Mix", 0.77f);
    canvas().presetBar.openSaveWindow();
    pumpMessages();
    saveWindow().nameEditor.insertTextAtCaret("Mine");
    pressReturn();
    pumpMessages();
    ASSERT_TRUE(saveWindow().isAskingToReplace());
    EXPECT_TRUE(saveWindow().replaceButton.isVisible());
    EXPECT_FALSE(saveWindow().saveButton.isVisible());
    EXPECT_EQ(saveWindow().getMessage(), "REPLACE THE USER PRESET \"Mine\"?");
    EXPECT_EQ(userPreset("Mine").loadFileAsString(), before) << "nothing is written before the answer";

    // Cancel withdraws the question and keeps the dialog for another name.
    saveWindow().cancelButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_FALSE(saveWindow().isAskingToReplace());
    EXPECT_EQ(userPreset("Mine").loadFileAsString(), before);

    // Editing the name withdraws it as well.
    pressReturn();
    pumpMessages();
    // Return asked again without any new typing, which shows that Cancel left "Mine" in the field.
    ASSERT_TRUE(saveWindow().isAskingToReplace());
    // Puts the caret behind the name and drops any selection, so the insertion gives "Mine2"
    // rather than replacing "Mine".
    saveWindow().nameEditor.moveCaretToEnd();
    saveWindow().nameEditor.insertTextAtCaret("2");
    pumpMessages();
    EXPECT_FALSE(saveWindow().isAskingToReplace());
    EXPECT_EQ(saveWindow().getMessage(), "");

    // Replace writes it.
    saveWindow().nameEditor.setText("Mine", false);
    // The text was set with false, meaning no change callback is sent, so the question raised by
    // this Return cannot be withdrawn by a late notification about the edit.
    pressReturn();
    pumpMessages();
    ASSERT_TRUE(saveWindow().isAskingToReplace());
    saveWindow().replaceButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());
    EXPECT_NE(userPreset("Mine").loadFileAsString(), before);
    EXPECT_FALSE(userPreset("Mine2").exists());
    EXPECT_EQ(presets().getCurrentPreset(), "Mine");
    // Moves Mix away from the saved value first. Reading 0.77 after the load then proves that it
    // came from the replaced file and not from the parameter's earlier state.
    setPlain("Mix", 0.1f);
    ASSERT_TRUE(presets().loadPreset("Mine"));
    EXPECT_FLOAT_EQ(plainValue("Mix"), 0.77f);
}

TEST_F(EditorDialogs, FactoryPresetNamesAreRefusedWithAMessage)
{
    const auto factory = presets().getFolders().factory;
    writeFile(factory.getChildFile("Alpha.preset"), presetXml(distinctValues(0.6f)));
    writeFile(factory.getChildFile("INITIALIZE.preset"), presetXml(distinctValues(0.3f)));
    // This preset sits one folder deeper, so the refusal has to cover the names in factory
    // subfolders as well as those at the top level.
    writeFile(factory.getChildFile("Bank").getChildFile("Deep.preset"), presetXml(distinctValues(0.4f)));
    for (const juce::String name : {"Alpha", "INITIALIZE", "Deep"})
    {
        SCOPED_TRACE(name);
        canvas().presetBar.openSaveWindow();
        pumpMessages();
        saveWindow().nameEditor.insertTextAtCaret(name);
        pressReturn();
        pumpMessages();
        EXPECT_TRUE(saveWindow().isVisible());
        EXPECT_EQ(saveWindow().getMessage(), "A FACTORY PRESET HAS THIS NAME");
        EXPECT_FALSE(userPreset(name).exists());
        saveWindow().setVisible(false);
    }
    // Calls the manager without the dialog, so the rule holds for callers that never open the
    // window.
    EXPECT_EQ(presets().savePreset("Alpha").problem, PresetOutcome::Problem::factoryName)
        << "the preset manager refuses it too";
}

TEST_F(EditorDialogs, APressOutsideThePanelClosesEitherDialog)
{
    struct Case
    {
        float x;
        bool closes;
    };
    // These are the pixels on either side of both vertical edges. The panel starts at x = 401 and
    // is 1023 wide, so its right edge is 1424, which is itself outside; 1423 is the last column
    // inside. The height of 500 used below lies between 195 and 823, so only x decides.
    const Case cases[] = {{400.0f, true}, {401.0f, false}, {1423.0f, false}, {1424.0f, true}};
    for (juce::Component* dialog :
         {(juce::Component*)&canvas().saveWindow, (juce::Component*)&canvas().deleteWindow})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.x);
            // Shown again for each press, because a press that closes the dialog would otherwise
            // leave it hidden for the next case.
            dialog->setVisible(true);
            dialog->mouseDown(mouseEventAt(*dialog, {c.x, 500.0f}));
            EXPECT_EQ(dialog->isVisible(), !c.closes);
        }
    EXPECT_EQ(presetDialogPanel(CanvasLayout::width, CanvasLayout::height),
              juce::Rectangle<int>(401, 195, 1023, 628));
}

TEST_F(EditorDialogs, DialogChildrenSitWhereTheArtworkExpectsThem)
{
    auto& save = canvas().saveWindow;
    EXPECT_EQ(save.saveButton.getBounds(), CanvasLayout::dialogConfirmButton);
    EXPECT_EQ(save.cancelButton.getBounds(), CanvasLayout::dialogCancelButton);
    EXPECT_EQ(save.nameEditor.getBounds(), CanvasLayout::dialogNameEditor);
    EXPECT_EQ(save.saveButton.getName(), "SAVE");
    auto& remove = canvas().deleteWindow;
    EXPECT_EQ(remove.deleteButton.getBounds(), CanvasLayout::dialogConfirmButton);
    EXPECT_EQ(remove.cancelButton.getBounds(), CanvasLayout::dialogCancelButton);
    EXPECT_EQ(remove.nameLabel.getBounds(), CanvasLayout::dialogNameLabel);
    EXPECT_EQ(remove.nameLabel.getName(), "PRESETNAME");
    EXPECT_EQ(remove.deleteButton.getName(), "DELETE");
    EXPECT_TRUE(remove.nameLabel.getFont().isBold());
    EXPECT_FLOAT_EQ(remove.nameLabel.getFont().getHeight(), 40.0f);
}

TEST_F(EditorDialogs, ChildrenLieOnThePanelTheBackdropsDraw)
{
    // Two rectangles are involved: the panel as drawn, which must hold the controls, and the press
    // area from presetDialogPanel, which must hold the drawn panel. If the press area were the
    // smaller one, a press on visible panel could close the dialog.
    const auto panel = CanvasLayout::dialogPanel;
    auto& save = canvas().saveWindow;
    auto& remove = canvas().deleteWindow;
    for (juce::Component* child :
         std::initializer_list<juce::Component*>{&save.saveButton, &save.cancelButton, &save.nameEditor,
                                                 &remove.deleteButton, &remove.cancelButton})
        EXPECT_TRUE(panel.contains(child->getBounds()))
            << child->getName() << " " << child->getBounds().toString();
    // The name label spans the whole press area so that long names stay centred; its row is on the panel.
    EXPECT_TRUE(panel.getVerticalRange().contains(remove.nameLabel.getBounds().getVerticalRange()));
    // A press anywhere on the drawn panel keeps the dialog open.
    EXPECT_TRUE(presetDialogPanel(CanvasLayout::width, CanvasLayout::height).contains(panel));
}

TEST_F(EditorDialogs, CancellingTheDeleteDialogKeepsThePreset)
{
    writeFile(userPreset("Keep"), presetXml(distinctValues(0.5f)));
    // The delete window takes its name from the current preset, so the preset has to be loaded
    // before the window opens.
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().presetBar.rebuildPresetList();
    canvas().presetBar.openDeleteWindow();
    ASSERT_TRUE(canvas().deleteWindow.isVisible());
    canvas().deleteWindow.cancelButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
    EXPECT_TRUE(userPreset("Keep").existsAsFile());
    EXPECT_EQ(presets().getCurrentPreset(), "Keep");
}

TEST_F(EditorDialogs, EscapeClosesEitherDialog)
{
    const juce::KeyPress escape(juce::KeyPress::escapeKey);
    canvas().presetBar.openSaveWindow();
    pumpMessages();
    // A precondition for pressKey, which starts at the focused component. With the focus
    // elsewhere, Escape might never pass through this window.
    ASSERT_TRUE(saveWindow().nameEditor.hasKeyboardFocus(false));
    pressKey(escape);
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());

    writeFile(userPreset("Keep"), presetXml(distinctValues(0.5f)));
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().presetBar.rebuildPresetList();
    canvas().presetBar.openDeleteWindow();
    pumpMessages();
    // With true, JUCE also accepts focus on a child, so it does not matter whether the window
    // itself or something in it holds the focus; Escape climbs to the window either way.
    ASSERT_TRUE(canvas().deleteWindow.hasKeyboardFocus(true));
    pressKey(escape);
    pumpMessages();
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
    EXPECT_TRUE(userPreset("Keep").existsAsFile());
}

TEST_F(EditorDialogs, SaveFailuresNameTheirCause)
{
    const auto userFolder = presets().getFolders().user;
    struct Case
    {
        const char* label;
        juce::String name;
        std::function<void()> prepare;
        juce::String message;
    };
    // Lives outside the table because the folder must stay read-only after the preparing step
    // returns, until the save has been tried. The last case releases it.
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    // The order of the last two cases matters: the folder is first locked, then unlocked and
    // removed. The length case uses one character more than the limit, 64 + 1 = 65, and the
    // message reports both numbers.
    const std::vector<Case> cases{
        {"device name", "CON", [] {}, "NAME RESERVED BY THE SYSTEM"},
        {"device name in small letters", "aux", [] {}, "NAME RESERVED BY THE SYSTEM"},
        {"too long", juce::String::repeatedString("a", PresetNames::maximumLength + 1), [] {},
         "AT MOST 64 CHARACTERS (THIS NAME HAS 65)"},
        {"read-only folder", "Locked", [&] { readOnly = std::make_unique<ScopedReadOnlyFolder>(userFolder); },
         "PRESET FOLDER IS READ-ONLY"},
        {"folder removed", "Gone",
         [&]
         {
             readOnly.reset();
             // A failed ASSERT_TRUE leaves only this lambda, not the test, so the checks in the
             // loop below would still run.
             ASSERT_TRUE(userFolder.deleteRecursively());
         },
         "USER PRESET FOLDER IS MISSING"},
    };
    presets().setCurrentPreset("Before");
    for (const auto& c : cases)
    {
        c.prepare();
        canvas().presetBar.openSaveWindow();
        // Replaces the whole text, so whatever name the window opened with cannot become part of
        // the one being tried.
        saveWindow().nameEditor.setText(c.name, false);
        pressReturn();
        pumpMessages();
        EXPECT_TRUE(saveWindow().isVisible()) << c.label;
        EXPECT_EQ(saveWindow().getMessage(), c.message) << c.label;
        EXPECT_EQ(presets().getCurrentPreset(), "Before") << c.label;
        saveWindow().setVisible(false);
    }
    // The refused save must not quietly create the missing folder again.
    EXPECT_FALSE(userFolder.exists());
}

TEST_F(EditorDialogs, AFailedDeleteSaysWhyAndKeepsThePreset)
{
    writeFile(userPreset("Keep"), presetXml(distinctValues(0.5f)));
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().presetBar.rebuildPresetList();
    canvas().presetBar.openDeleteWindow();
    {
        // The guard's scope covers the click and the pumping that delivers it. Without the pump
        // inside the braces, the deletion would run only after the guard had gone.
        ScopedReadOnlyFolder readOnly(presets().getFolders().user);
        canvas().deleteWindow.deleteButton.triggerClick();
        pumpMessages();
    }
    EXPECT_TRUE(canvas().deleteWindow.isVisible());
    EXPECT_EQ(canvas().deleteWindow.getMessage(), "PRESET FOLDER IS READ-ONLY");
    EXPECT_TRUE(userPreset("Keep").existsAsFile());
    EXPECT_EQ(presets().getCurrentPreset(), "Keep");
    EXPECT_EQ(canvas().presetSelector.getText(), "Keep");
}

TEST_F(EditorDialogs, DeleteRemovesExactlyThePresetTheDialogNames)
{
    // Two presets are needed to tell apart the name the dialog shows and the name the manager
    // holds when the button is pressed.
    writeFile(userPreset("Shown"), presetXml(distinctValues(0.5f)));
    writeFile(userPreset("Restored"), presetXml(distinctValues(0.6f)));
    ASSERT_TRUE(presets().loadPreset("Shown"));
    canvas().presetBar.rebuildPresetList();
    canvas().presetBar.openDeleteWindow();
    ASSERT_EQ(canvas().deleteWindow.nameLabel.getText(), "Shown");

    // The host restores its project while the dialog is open.
    processor->getPresetManager().setCurrentPreset("Restored");
    // The current preset is now "Restored" while the label was filled with "Shown" on opening.
    // Deletion has to follow the label; going by the current preset here would remove a file the
    // user was never asked about.
    canvas().deleteWindow.deleteButton.triggerClick();
    pumpMessages();

    EXPECT_FALSE(userPreset("Shown").exists());
    EXPECT_TRUE(userPreset("Restored").existsAsFile());
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
}
