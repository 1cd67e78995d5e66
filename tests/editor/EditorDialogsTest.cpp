// The save and delete dialogs: the name field, Return, outside clicks, cancelling and failures.
#include "editor/EditorTestSupport.h"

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
};

TEST_F(EditorDialogs, NameFieldDropsCharactersOutsideTheAllowedSet)
{
    auto& field = saveWindow().nameEditor;
    struct Case
    {
        const char* typed;
        const char* kept;
    };
    for (const auto& c : {Case{"Vocal Plate-2_b", "Vocal Plate-2_b"}, Case{"Wow!", "Wow"},
                          Case{"../etc/passwd", "etcpasswd"}, Case{"a.b:c\\d~e", "abcde"}, Case{"   ", "   "}})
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

TEST_F(EditorDialogs, ANameOfSpacesIsSaved)
{
    canvas().openSaveWindow();
    saveWindow().nameEditor.insertTextAtCaret("  ");
    saveWindow().saveButton.triggerClick();
    pumpMessages();
    EXPECT_TRUE(userPreset("  ").existsAsFile());
    EXPECT_FALSE(saveWindow().isVisible());
}

TEST_F(EditorDialogs, AFailedSaveKeepsTheDialogOpenWithAMessageAndChangesNothingElse)
{
    presets().setCurrentPreset("Before");
    canvas().rebuildPresetList();
    const int itemsBefore = canvas().presetSelector.getNumItems();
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
    EXPECT_EQ(canvas().presetSelector.getText(), "INITIALIZE");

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
    for (juce::Component* dialog : {(juce::Component*)&canvas().saveWindow, (juce::Component*)&canvas().deleteWindow})
        for (const auto& c : cases)
        {
            SCOPED_TRACE(c.x);
            dialog->setVisible(true);
            dialog->mouseDown(mouseEventAt(*dialog, {c.x, 500.0f}));
            EXPECT_EQ(dialog->isVisible(), !c.closes);
        }
    EXPECT_EQ(presetDialogPanel(1826, 1018), juce::Rectangle<int>(401, 195, 1023, 628));
}

TEST_F(EditorDialogs, DialogChildrenSitWhereTheArtworkExpectsThem)
{
    auto& save = canvas().saveWindow;
    EXPECT_EQ(save.saveButton.getBounds(), juce::Rectangle<int>(665, 581, 227, 68));
    EXPECT_EQ(save.cancelButton.getBounds(), juce::Rectangle<int>(934, 581, 227, 68));
    EXPECT_EQ(save.nameEditor.getBounds(), juce::Rectangle<int>(648, 465, 530, 67));
    EXPECT_EQ(save.saveButton.getName(), "SAVE");
    auto& remove = canvas().deleteWindow;
    EXPECT_EQ(remove.deleteButton.getBounds(), juce::Rectangle<int>(665, 581, 227, 68));
    EXPECT_EQ(remove.cancelButton.getBounds(), juce::Rectangle<int>(934, 581, 227, 68));
    EXPECT_EQ(remove.nameLabel.getBounds(), juce::Rectangle<int>(401, 472, 1023, 75));
    EXPECT_EQ(remove.nameLabel.getName(), "PRESETNAME");
    EXPECT_EQ(remove.deleteButton.getName(), "DELETE");
    EXPECT_TRUE(remove.nameLabel.getFont().isBold());
    EXPECT_FLOAT_EQ(remove.nameLabel.getFont().getHeight(), 40.0f);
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
