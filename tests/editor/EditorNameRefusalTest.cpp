// The Save dialog keeps a refused name as typed or pasted, says why until the name is valid, and
// refuses to save it meanwhile.
#include "PresetNames.h"
#include "editor/EditorTestSupport.h"

namespace name_refusal_tests
{
class EditorNameRefusal : public EditorFixture
{
  protected:
    void SetUp() override
    {
        // The base fixture must be set up first, because opening the editor relies on it. The
        // editor goes on screen because key() needs a window peer and a field that holds the
        // keyboard focus.
        EditorFixture::SetUp();
        openEditorOnScreen();
        canvas().presetBar.openSaveWindow();
        pumpMessages();
    }

    SaveWindow& dialog() { return canvas().saveWindow; }
    juce::TextEditor& field() { return dialog().nameEditor; }
    // Counts the files directly in the user preset folder. The tests compare it with absolute
    // numbers, so they rely on that folder starting out without files.
    int savedFiles() const { return environment.perUserUser().getNumberOfChildFiles(juce::File::findFiles); }

    // Keys as the focused field receives them from the window.
    void key(const juce::KeyPress& k)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so the test runs on
        // without the key having been sent.
        ASSERT_TRUE(field().hasKeyboardFocus(false));
        openedEditor->getPeer()->handleKeyPress(k);
        pumpMessages(10);
    }
    void type(const juce::String& text)
    {
        for (auto c : text)
            key(juce::KeyPress((int)c, {}, c));
    }
    void paste(const juce::String& text)
    {
        juce::SystemClipboard::copyTextToClipboard(text);
        // The command modifier makes this the platform's paste shortcut. The text character is 0,
        // so no letter v is typed.
        key(juce::KeyPress('v', juce::ModifierKeys::commandModifier, 0));
    }
};

TEST_F(EditorNameRefusal, ARefusedNameStaysAsEnteredWithItsMessageAndIsNotSaved)
{
    // 64 + 6 makes the 70 characters quoted in the expected message, which spells out both numbers
    // and so must change with the limit.
    const auto longName = juce::String::repeatedString("x", PresetNames::maximumLength + 6);
    struct Case
    {
        const char* how;
        std::function<void()> enter;
        juce::String shown;
        juce::String message;
    };
    const std::vector<Case> cases{
        {"typed", [this] { type("Hall/Room"); }, "Hall/Room", "\"/\" CANNOT BE PART OF A NAME"},
        {"pasted", [this] { paste("C:\\Plates"); }, "C:\\Plates", "\":\" \"\\\" CANNOT BE PART OF A NAME"},
        {"too long, pasted", [this, &longName] { paste(longName); }, longName,
         "AT MOST 64 CHARACTERS (THIS NAME HAS 70)"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.how);
        // Opening the window again has to empty the field: the previous case left its refused name
        // there, and the text is compared in full below.
        canvas().presetBar.openSaveWindow();
        pumpMessages();
        c.enter();
        EXPECT_EQ(field().getText(), c.shown) << "nothing stripped";
        EXPECT_EQ(dialog().getMessage(), c.message);
        EXPECT_LT(dialog().saveButton.getAlpha(), 0.5f) << "Save looks refused";

        type("2");
        // The problem is still named (a length message counts the new character too).
        const auto problem = c.message.upToFirstOccurrenceOf(" (", false, false);
        EXPECT_TRUE(dialog().getMessage().startsWith(problem)) << "the message stays past the next key";
        // Both ways of saving are tried, the Return key and the button, and neither may close the
        // window or write a file.
        key(juce::KeyPress(juce::KeyPress::returnKey));
        dialog().saveButton.triggerClick();
        pumpMessages();
        EXPECT_TRUE(dialog().isVisible());
        EXPECT_EQ(savedFiles(), 0) << "Save stays refused";
        EXPECT_TRUE(dialog().getMessage().startsWith(problem));
    }
}

TEST_F(EditorNameRefusal, TheMessageGoesWhenTheNameIsValidAndSaveThenWorks)
{
    type("Hall/");
    ASSERT_EQ(dialog().getMessage(), "\"/\" CANNOT BE PART OF A NAME");
    // Removing the slash alone makes the name valid, so the message has to be worked out again on
    // every edit and not just when saving.
    key(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(field().getText(), "Hall");
    EXPECT_EQ(dialog().getMessage(), "") << "gone with the character";
    EXPECT_FLOAT_EQ(dialog().saveButton.getAlpha(), 1.0f);
    type("Room");
    key(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages();
    EXPECT_FALSE(dialog().isVisible());
    EXPECT_TRUE(environment.perUserUser().getChildFile("HallRoom.preset").existsAsFile());
}

TEST_F(EditorNameRefusal, AtTheLimitANameIsAcceptedAndEnterOnNothingAsksForAName)
{
    key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(dialog().getMessage(), "ENTER A NAME");
    type("   ");
    key(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(dialog().getMessage(), "ENTER A NAME") << "spaces alone are no name either";
    // Without this the pasted name would join the three spaces already typed and no longer be
    // exactly at the limit.
    field().clear();
    const auto atLimit = juce::String::repeatedString("y", PresetNames::maximumLength);
    paste(atLimit);
    EXPECT_EQ(dialog().getMessage(), "");
    key(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages();
    // Exactly one file also shows that the two earlier Return presses saved nothing.
    EXPECT_EQ(savedFiles(), 1);
}
} // namespace name_refusal_tests
