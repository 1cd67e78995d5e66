/*
 * Runs the save and delete dialogs: their artwork, layout, messages, keyboard focus and dismissal.
 * The save dialog is in one of two states, typing a name or asking whether to replace, and the
 * Replace button's visibility is the only record of which. nameChanged checks the field after each
 * edit and shows or clears the message, while nameThatFailed remembers the text the message
 * belongs to. Saving, replacing and deleting are left to the handlers set on the buttons; those
 * report back through showFailure or askToReplace. Hiding a dialog clears its message, so it opens
 * clean next time.
 */
#include "PresetWindows.h"

#include "BinaryData.h"
#include "CanvasLayout.h"
#include "FontFallback.h"
#include "PresetNames.h"
#include "StateButton.h"

namespace
{
constexpr float nameEditorFontHeight = 33.0f;
constexpr float nameLabelFontHeight = 40.0f;
constexpr float messageFontHeight = 26.0f;
const juce::Colour white{0xffffffff};
const juce::Colour black{0xff000000};
const juce::Colour failureRed{0xffff6b5e};
// The Save button while the name cannot be saved: as faint as the bar's unavailable Delete icon.
constexpr float refusedButtonAlpha = 0.3f;

// The image cache is keyed by the data's address, so both dialogs can share one decoded Cancel
// image.
juce::Image loadImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

void styleMessageLabel(juce::Label& label, const juce::Font& font)
{
    label.setFont(font.withHeight(messageFontHeight));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, failureRed);
    // Presses on the message go to the dialog behind it, which judges them by position.
    label.setInterceptsMouseClicks(false, false);
}

bool isEscape(const juce::KeyPress& key)
{
    return key.isKeyCode(juce::KeyPress::escapeKey);
}

// What the field's text cannot be saved with, said while it is typed: each refused character once
// (control characters as such), or the length over the limit; empty when neither applies (an empty
// name gets its own message on Return).
juce::String refusalWhileTyping(const juce::String& typed)
{
    // Refused characters are reported before the length. If they are a tab, a line feed and ?, the
    // text reads: CONTROL CHARACTERS "?" CANNOT BE PART OF A NAME.
    juce::StringArray refused;
    const auto characters = PresetNames::refusedCharactersIn(typed);
    for (auto p = characters.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
        refused.addIfNotAlreadyThere(control ? juce::String("CONTROL CHARACTERS")
                                             : "\"" + juce::String::charToString(c) + "\"");
    }
    if (!refused.isEmpty())
        return refused.joinIntoString(" ") + " CANNOT BE PART OF A NAME";
    // The length is that of the tidied name, not of the raw text; a name of exactly the maximum
    // length passes.
    const int length = PresetNames::tidied(typed).length();
    if (length > PresetNames::maximumLength)
        return "AT MOST " + juce::String(PresetNames::maximumLength) + " CHARACTERS (THIS NAME HAS " +
               juce::String(length) + ")";
    return {};
}

bool pressIsOutsidePanel(const juce::Component& overlay, const juce::MouseEvent& event)
{
    // The event's position is relative to the overlay, as is the panel. A press exactly on the
    // panel's right or bottom edge counts as outside, since a rectangle does not contain those
    // edges.
    return !presetDialogPanel(overlay.getWidth(), overlay.getHeight()).toFloat().contains(event.position);
}
} // namespace

juce::Rectangle<int> presetDialogPanel(int overlayWidth, int overlayHeight)
{
    constexpr int panelWidth = CanvasLayout::dialogPressAreaWidth;
    constexpr int panelHeight = CanvasLayout::dialogPressAreaHeight;
    // Whole pixels: an area 400 wide in an overlay 1001 wide would start at 300, leaving the odd
    // pixel on the right.
    return {(overlayWidth - panelWidth) / 2, (overlayHeight - panelHeight) / 2, panelWidth, panelHeight};
}

PresetDialog::PresetDialog(const juce::Image& panel)
    : panelImage(panel),
      cancelButtonImage(loadImage(BinaryData::cancel_button_png, BinaryData::cancel_button_pngSize))
{
    // Only sets up the shared parts. Each dialog adds the Cancel button and the message to itself,
    // and cancel() is looked up at the click, so the dialog's own version runs.
    setLookAndFeel(&style);
    setIconButtonImage(cancelButton, cancelButtonImage);
    cancelButton.onClick = [this] { cancel(); };
    styleMessageLabel(messageLabel, style.getFont());
}

PresetDialog::~PresetDialog()
{
    // The style is a member and is destroyed before the component base, which must not be left
    // pointing to it.
    setLookAndFeel(nullptr);
}

void PresetDialog::paint(juce::Graphics& g)
{
    g.drawImageAt(panelImage, 0, 0);
}

void PresetDialog::resized()
{
    cancelButton.setBounds(CanvasLayout::dialogCancelButton);
    messageLabel.setBounds(CanvasLayout::dialogMessage);
}

void PresetDialog::mouseDown(const juce::MouseEvent& event)
{
    // Hides the window directly instead of calling cancel(), so a press outside closes the save
    // dialog even while it asks to replace.
    if (pressIsOutsidePanel(*this, event))
        setVisible(false);
}

bool PresetDialog::keyPressed(const juce::KeyPress& key)
{
    // Other keys are passed on to the parent component.
    if (!isEscape(key))
        return false;
    cancel();
    return true;
}

SaveWindow::SaveWindow()
    : PresetDialog(
          loadImage(BinaryData::save_user_preset_window_png, BinaryData::save_user_preset_window_pngSize)),
      juce::ComponentMovementWatcher(this),
      saveButtonImage(loadImage(BinaryData::save_button_png, BinaryData::save_button_pngSize)),
      replaceButtonImage(loadImage(BinaryData::replace_button_png, BinaryData::replace_button_pngSize))
{
    addAndMakeVisible(nameEditor);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(cancelButton);
    // Hidden at first: a visible Replace button means that the question is being asked.
    addChildComponent(replaceButton);
    addChildComponent(messageLabel);

    nameEditor.setFont(style.getFont().withHeight(nameEditorFontHeight));
    nameEditor.setJustification(juce::Justification::centred);
    nameEditor.setIndents(nameEditor.getLeftIndent(), 0);
    nameEditor.setSelectAllWhenFocused(true);
    nameEditor.onReturnKey = [this]
    {
        // Return does nothing while the question is asked, so a second Return cannot confirm a
        // replacement; that takes the Replace button.
        if (!isAskingToReplace() && saveButton.onClick)
            saveButton.onClick();
    };
    // The field handles Escape itself while it has the focus, so the window's keyPressed would not
    // see it.
    nameEditor.onEscapeKey = [this] { cancel(); };
    nameEditor.onTextChange = [this] { nameChanged(); };

    setIconButtonImage(saveButton, saveButtonImage);
    setIconButtonImage(replaceButton, replaceButtonImage);

    nameEditor.setColour(juce::TextEditor::backgroundColourId, white);
    nameEditor.setColour(juce::TextEditor::textColourId, black);
    nameEditor.setColour(juce::TextEditor::outlineColourId, white);
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, white);
}

void SaveWindow::resized()
{
    PresetDialog::resized();
    saveButton.setBounds(CanvasLayout::dialogConfirmButton);
    replaceButton.setBounds(CanvasLayout::dialogConfirmButton);
    nameEditor.setBounds(CanvasLayout::dialogNameEditor);
}

void SaveWindow::open(const juce::String& name)
{
    // The text is set without a notification, so nameChanged is called here for the font and the
    // Save button. clearMessage comes after it, so a name that is already refused opens with a
    // faint button but no message.
    withdrawQuestion();
    nameEditor.setText(name, false);
    nameChanged();
    clearMessage();
    setVisible(true);
    nameEditor.selectAll();
}

void SaveWindow::cancel()
{
    // The first Cancel only takes back the question and returns to typing; the next one closes the
    // window.
    if (isAskingToReplace())
    {
        withdrawQuestion();
        nameEditor.grabKeyboardFocus();
        return;
    }
    setVisible(false);
}

void SaveWindow::askToReplace(const juce::String& name)
{
    messageLabel.setColour(juce::Label::textColourId, white);
    // The name may need another face than the interface font, and the question is drawn in one
    // font throughout.
    messageLabel.setFont(FontFallback::forText(name, style.getFont().withHeight(messageFontHeight)));
    messageLabel.setText("REPLACE THE USER PRESET \"" + name + "\"?", juce::dontSendNotification);
    messageLabel.setVisible(true);
    // Ties the question to this text, so a late change notification for the same text does not
    // withdraw it.
    nameThatFailed = nameEditor.getText();
    saveButton.setVisible(false);
    replaceButton.setVisible(true);
}

void SaveWindow::withdrawQuestion()
{
    // Without a question this must do nothing, or it would wipe a failure message that is showing.
    // The button's own visible flag is read, so this also works once the window is hidden.
    if (!isAskingToReplace())
        return;
    replaceButton.setVisible(false);
    saveButton.setVisible(true);
    clearMessage();
}

juce::String SaveWindow::problemWithName() const
{
    return refusalWhileTyping(nameEditor.getText());
}

void SaveWindow::nameChanged()
{
    const auto name = nameEditor.getText();
    // The face is chosen for the whole name, so it is applied to all the text after each edit, not
    // just to new characters.
    nameEditor.applyFontToAllText(
        FontFallback::forText(name, style.getFont().withHeight(nameEditorFontHeight)));
    // A refused character or length stays in the field and its message stays until it is gone.
    const auto problem = problemWithName();
    // Only the look changes: the button stays enabled and its handler still runs.
    saveButton.setAlpha(problem.isEmpty() ? 1.0f : refusedButtonAlpha);
    if (problem.isNotEmpty())
    {
        showFailure(problem);
        return;
    }
    // Text changes arrive asynchronously: only an actual edit of the name clears the message.
    if (name != nameThatFailed)
    {
        // If saving "Pad" failed, a late notification for "Pad" keeps the message, while "Pad 2"
        // clears it. Withdrawing also brings the Save button back.
        withdrawQuestion();
        clearMessage();
    }
}

void SaveWindow::showFailure(const juce::String& cause)
{
    // Has to come first, since withdrawing a question clears the message and nameThatFailed.
    // Colour and font are set again because the question leaves its own behind.
    withdrawQuestion();
    nameThatFailed = nameEditor.getText();
    messageLabel.setColour(juce::Label::textColourId, failureRed);
    messageLabel.setFont(style.getFont().withHeight(messageFontHeight));
    messageLabel.setText(cause, juce::dontSendNotification);
    messageLabel.setVisible(true);
}

void SaveWindow::clearMessage()
{
    nameThatFailed.clear();
    messageLabel.setText({}, juce::dontSendNotification);
    messageLabel.setVisible(false);
}

void SaveWindow::componentVisibilityChanged()
{
    // Follows whether the window is really on screen, parents included, as a component can take
    // the focus only then. Every way of closing ends here, so no question survives into the next
    // opening.
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    else
    {
        withdrawQuestion();
        clearMessage();
    }
}

DeleteWindow::DeleteWindow()
    : PresetDialog(loadImage(BinaryData::delete_user_preset_window_png,
                             BinaryData::delete_user_preset_window_pngSize)),
      deleteButtonImage(loadImage(BinaryData::delete_button_png, BinaryData::delete_button_pngSize))
{
    addAndMakeVisible(deleteButton);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(nameLabel);
    addChildComponent(messageLabel);
    // Nothing inside takes the keyboard, so the window itself does, for Escape.
    setWantsKeyboardFocus(true);

    nameLabel.setFont(style.getFont().withHeight(nameLabelFontHeight).boldened());
    nameLabel.setJustificationType(juce::Justification::centred);
    nameLabel.setColour(juce::Label::textColourId, white);

    setIconButtonImage(deleteButton, deleteButtonImage);
}

void DeleteWindow::resized()
{
    PresetDialog::resized();
    deleteButton.setBounds(CanvasLayout::dialogConfirmButton);
    nameLabel.setBounds(CanvasLayout::dialogNameLabel);
}

void DeleteWindow::cancel()
{
    setVisible(false);
}

void DeleteWindow::visibilityChanged()
{
    if (isVisible())
    {
        // The window can be visible inside a hidden parent, where it cannot take the focus.
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    messageLabel.setText({}, juce::dontSendNotification);
    messageLabel.setVisible(false);
}

void DeleteWindow::open(const juce::String& name)
{
    // The name is in place before the window appears, in a face chosen for its characters.
    nameLabel.setFont(
        FontFallback::forText(name, style.getFont().withHeight(nameLabelFontHeight).boldened()));
    nameLabel.setText(name, juce::dontSendNotification);
    setVisible(true);
}

void DeleteWindow::showFailure(const juce::String& cause)
{
    messageLabel.setText(cause, juce::dontSendNotification);
    messageLabel.setVisible(true);
}
