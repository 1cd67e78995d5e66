// The save and delete dialogs: the name field, Return, outside clicks, cancelling and failures.
#include "editor/EditorTestSupport.h"
#include "resources/CanvasLayout.h"

#include <functional>

class EditorDialogs : public EditorFixture
{
  protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        auto& editor = openEditor();
        // Keyboard focus needs a window on the (virtual) screen.
        editor.addToDesktop(0);
        editor.setVisible(true);
        pumpMessages();
    }

    SaveWindow& saveWindow() { return canvas().saveWindow; }
    PresetManager& presets() { return processor->getPresetManager(); }
    juce::File userPreset(const juce::String& name) const
    {
        return environment.perUserUser().getChildFile(name + ".preset");
    }

    void pressReturn() { saveWindow().nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey)); }

    // Delivers a key as the window's peer does: to the focused component, then up its parents.
    static void pressKey(const juce::KeyPress& key)
    {
        for (auto* c = juce::Component::getCurrentlyFocusedComponent(); c != nullptr;
             c = c->getParentComponent())
            if (c->keyPressed(key))
                return;
    }
};

TEST_F(EditorDialogs, NameFieldDropsCharactersOutsideTheAllowedSet)
{
    auto& field = saveWindow().nameEditor;
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    for (const auto& c :
         {Case{"Vocal Plate-2_b", "Vocal Plate-2_b"}, Case{"Wow!", "Wow"}, Case{"../etc/passwd", "etcpasswd"},
          Case{"a.b:c\\d~e", "abcde"}, Case{"   ", "   "}})
    {
        SCOPED_TRACE(c.typed);
        field.clear();
        field.insertTextAtCaret(c.typed);
        EXPECT_EQ(field.getText(), c.kept);
    }
    field.clear();
    const auto longName = juce::String::repeatedString("Long", 100);
    field.insertTextAtCaret(longName);
    EXPECT_EQ(field.getText(), longName) << "the length is not limited";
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
    canvas().openSaveWindow();
    pumpMessages();
    canvas().presetSelector.grabKeyboardFocus();
    pressReturn();
    pumpMessages();
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_TRUE(saveWindow().nameEditor.hasKeyboardFocus(false));
    EXPECT_EQ(environment.perUserUser().getNumberOfChildFiles(juce::File::findFiles), 0);
    EXPECT_EQ(saveWindow().getMessage(), "");
}

TEST_F(EditorDialogs, ReturnWithANameSavesClosesAndSelectsWithoutReloading)
{
    setPlain("Mix", 0.61f);
    canvas().openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("My Plate");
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
    canvas().openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("  ");
    saveWindow().saveButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE(userPreset("  ").existsAsFile());
    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_EQ(saveWindow().getMessage(), "ENTER A NAME");
    EXPECT_EQ(presets().getUserPresets(), juce::StringArray());
}

TEST_F(EditorDialogs, AFailedSaveKeepsTheDialogOpenWithAMessageAndChangesNothingElse)
{
    presets().setCurrentPreset("Before");
    canvas().rebuildPresetList();
    pumpMessages();
    const int itemsBefore = canvas().presetSelector.getNumItems();
    const auto shownBefore = canvas().presetSelector.getText();
    // A plain file where the user preset folder should be: nothing can be written into it.
    const auto userFolder = presets().getFolders().user;
    ASSERT_TRUE(userFolder.deleteRecursively());
    ASSERT_TRUE(userFolder.replaceWithText("not a folder"));

    canvas().openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("Blocked");
    pressReturn();
    pumpMessages();

    EXPECT_TRUE(saveWindow().isVisible());
    EXPECT_NE(saveWindow().getMessage(), "");
    EXPECT_EQ(saveWindow().nameEditor.getText(), "Blocked");
    EXPECT_EQ(presets().getCurrentPreset(), "Before");
    EXPECT_EQ(canvas().presetSelector.getNumItems(), itemsBefore);
    EXPECT_EQ(canvas().presetSelector.getText(), shownBefore);

    ASSERT_TRUE(userFolder.deleteFile());
    ASSERT_TRUE(userFolder.createDirectory());
    saveWindow().nameEditor.insertTextAtCaret("2");
    pumpMessages();
    EXPECT_EQ(saveWindow().getMessage(), "") << "editing the name clears the message";
    pressReturn();
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());
    EXPECT_TRUE(userPreset("Blocked2").existsAsFile());
    EXPECT_EQ(presets().getCurrentPreset(), "Blocked2");
}

TEST_F(EditorDialogs, CancelKeepsTheTypedName)
{
    canvas().openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("Half typed");
    saveWindow().cancelButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());
    EXPECT_EQ(environment.perUserUser().getNumberOfChildFiles(juce::File::findFiles), 0);
    canvas().openSaveWindow();
    EXPECT_EQ(saveWindow().nameEditor.getText(), "Half typed");
}

TEST_F(EditorDialogs, APressOutsideThePanelClosesEitherDialog)
{
    struct Case
    {
        float x;
        bool closes;
    };
    const Case cases[] = {{400.0f, true}, {401.0f, false}, {1423.0f, false}, {1424.0f, true}};
    for (juce::Component* dialog :
         {(juce::Component*)&canvas().saveWindow, (juce::Component*)&canvas().deleteWindow})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.x);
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
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().openDeleteWindow();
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
    canvas().openSaveWindow();
    pumpMessages();
    ASSERT_TRUE(saveWindow().nameEditor.hasKeyboardFocus(false));
    pressKey(escape);
    pumpMessages();
    EXPECT_FALSE(saveWindow().isVisible());

    writeFile(userPreset("Keep"), presetXml(distinctValues(0.5f)));
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().openDeleteWindow();
    pumpMessages();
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
    std::unique_ptr<ScopedReadOnlyFolder> readOnly;
    const std::vector<Case> cases{
        {"device name", "CON", [] {}, "NAME RESERVED BY THE SYSTEM"},
        {"device name in small letters", "aux", [] {}, "NAME RESERVED BY THE SYSTEM"},
        {"too long", juce::String::repeatedString("a", PresetManager::maximumNameLength + 1), [] {},
         "NAME TOO LONG"},
        {"read-only folder", "Locked", [&] { readOnly = std::make_unique<ScopedReadOnlyFolder>(userFolder); },
         "PRESET FOLDER IS READ-ONLY"},
        {"folder removed", "Gone",
         [&]
         {
             readOnly.reset();
             ASSERT_TRUE(userFolder.deleteRecursively());
         },
         "USER PRESET FOLDER IS MISSING"},
    };
    presets().setCurrentPreset("Before");
    for (const auto& c : cases)
    {
        c.prepare();
        canvas().openSaveWindow();
        saveWindow().nameEditor.setText(c.name, false);
        pressReturn();
        pumpMessages();
        EXPECT_TRUE(saveWindow().isVisible()) << c.label;
        EXPECT_EQ(saveWindow().getMessage(), c.message) << c.label;
        EXPECT_EQ(presets().getCurrentPreset(), "Before") << c.label;
        saveWindow().setVisible(false);
    }
    EXPECT_FALSE(userFolder.exists());
}

TEST_F(EditorDialogs, AFailedDeleteSaysWhyAndKeepsThePreset)
{
    writeFile(userPreset("Keep"), presetXml(distinctValues(0.5f)));
    ASSERT_TRUE(presets().loadPreset("Keep"));
    canvas().rebuildPresetList();
    canvas().openDeleteWindow();
    {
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
    writeFile(userPreset("Shown"), presetXml(distinctValues(0.5f)));
    writeFile(userPreset("Restored"), presetXml(distinctValues(0.6f)));
    ASSERT_TRUE(presets().loadPreset("Shown"));
    canvas().openDeleteWindow();
    ASSERT_EQ(canvas().deleteWindow.nameLabel.getText(), "Shown");

    // The host restores its project while the dialog is open.
    processor->getPresetManager().setCurrentPreset("Restored");
    canvas().deleteWindow.deleteButton.triggerClick();
    pumpMessages();

    EXPECT_FALSE(userPreset("Shown").exists());
    EXPECT_TRUE(userPreset("Restored").existsAsFile());
    EXPECT_FALSE(canvas().deleteWindow.isVisible());
}
