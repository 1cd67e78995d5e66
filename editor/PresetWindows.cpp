#include "editor/PresetWindows.h"

#include "editor/StateButton.h"
#include "resources/BinaryData.h"
#include "resources/CanvasLayout.h"

namespace
{
constexpr float nameEditorFontHeight = 33.0f;
constexpr float nameLabelFontHeight = 40.0f;
constexpr float messageFontHeight = 26.0f;
const juce::Colour white{0xffffffff};
const juce::Colour black{0xff000000};
const juce::Colour failureRed{0xffff6b5e};

juce::Image loadImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}

void styleMessageLabel(juce::Label& label, const juce::Font& font)
{
    label.setFont(font.withHeight(messageFontHeight));
    label.setJustificationType(juce::Justification::centred);
    label.setColour(juce::Label::textColourId, failureRed);
    label.setInterceptsMouseClicks(false, false);
}

bool isEscape(const juce::KeyPress& key)
{
    return key.isKeyCode(juce::KeyPress::escapeKey);
}

bool pressIsOutsidePanel(const juce::Component& overlay, const juce::MouseEvent& event)
{
    return !presetDialogPanel(overlay.getWidth(), overlay.getHeight()).toFloat().contains(event.position);
}
} // namespace

juce::Rectangle<int> presetDialogPanel(int overlayWidth, int overlayHeight)
{
    constexpr int panelWidth = CanvasLayout::dialogPressAreaWidth;
    constexpr int panelHeight = CanvasLayout::dialogPressAreaHeight;
    return {(overlayWidth - panelWidth) / 2, (overlayHeight - panelHeight) / 2, panelWidth, panelHeight};
}

SaveWindow::SaveWindow()
    : juce::ComponentMovementWatcher(this),
      panelImage(
          loadImage(BinaryData::save_user_preset_window_png, BinaryData::save_user_preset_window_pngSize)),
      saveButtonImage(loadImage(BinaryData::save_button_png, BinaryData::save_button_pngSize)),
      cancelButtonImage(loadImage(BinaryData::cancel_button_png, BinaryData::cancel_button_pngSize))
{
    setLookAndFeel(&style);

    addAndMakeVisible(nameEditor);
    addAndMakeVisible(saveButton);
    addAndMakeVisible(cancelButton);
    addChildComponent(messageLabel);

    nameEditor.setFont(style.getFont().withHeight(nameEditorFontHeight));
    nameEditor.setInputRestrictions(0, allowedNameCharacters);
    nameEditor.setJustification(juce::Justification::centred);
    nameEditor.setIndents(nameEditor.getLeftIndent(), 0);
    nameEditor.onReturnKey = [this]
    {
        if (saveButton.onClick)
            saveButton.onClick();
    };
    nameEditor.onEscapeKey = [this] { setVisible(false); };
    // Text changes arrive asynchronously: only an actual edit of the failed name clears the message.
    nameEditor.onTextChange = [this]
    {
        if (nameEditor.getText() != nameThatFailed)
            clearMessage();
    };

    setIconButtonImage(saveButton, saveButtonImage);
    setIconButtonImage(cancelButton, cancelButtonImage);

    nameEditor.setColour(juce::TextEditor::backgroundColourId, white);
    nameEditor.setColour(juce::TextEditor::textColourId, black);
    nameEditor.setColour(juce::TextEditor::outlineColourId, white);
    nameEditor.setColour(juce::TextEditor::focusedOutlineColourId, white);

    styleMessageLabel(messageLabel, style.getFont());
}

SaveWindow::~SaveWindow()
{
    setLookAndFeel(nullptr);
}

void SaveWindow::paint(juce::Graphics& g)
{
    g.drawImageAt(panelImage, 0, 0);
}

void SaveWindow::resized()
{
    saveButton.setBounds(CanvasLayout::dialogConfirmButton);
    cancelButton.setBounds(CanvasLayout::dialogCancelButton);
    nameEditor.setBounds(CanvasLayout::dialogNameEditor);
    messageLabel.setBounds(CanvasLayout::dialogMessage);
}

void SaveWindow::mouseDown(const juce::MouseEvent& event)
{
    if (pressIsOutsidePanel(*this, event))
        setVisible(false);
}

bool SaveWindow::keyPressed(const juce::KeyPress& key)
{
    if (!isEscape(key))
        return false;
    setVisible(false);
    return true;
}

void SaveWindow::showFailure(const juce::String& cause)
{
    nameThatFailed = nameEditor.getText();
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
    if (isShowing())
        nameEditor.grabKeyboardFocus();
    else
        clearMessage();
}

DeleteWindow::DeleteWindow()
    : panelImage(loadImage(BinaryData::delete_user_preset_window_png,
                           BinaryData::delete_user_preset_window_pngSize)),
      deleteButtonImage(loadImage(BinaryData::delete_button_png, BinaryData::delete_button_pngSize)),
      cancelButtonImage(loadImage(BinaryData::cancel_button_png, BinaryData::cancel_button_pngSize))
{
    setLookAndFeel(&style);

    addAndMakeVisible(deleteButton);
    addAndMakeVisible(cancelButton);
    addAndMakeVisible(nameLabel);
    addChildComponent(messageLabel);
    styleMessageLabel(messageLabel, style.getFont());
    // Nothing inside takes the keyboard, so the window itself does, for Escape.
    setWantsKeyboardFocus(true);

    nameLabel.setFont(style.getFont().withHeight(nameLabelFontHeight).boldened());
    nameLabel.setJustificationType(juce::Justification::centred);
    nameLabel.setColour(juce::Label::textColourId, white);

    setIconButtonImage(deleteButton, deleteButtonImage);
    setIconButtonImage(cancelButton, cancelButtonImage);
}

DeleteWindow::~DeleteWindow()
{
    setLookAndFeel(nullptr);
}

void DeleteWindow::paint(juce::Graphics& g)
{
    g.drawImageAt(panelImage, 0, 0);
}

void DeleteWindow::resized()
{
    deleteButton.setBounds(CanvasLayout::dialogConfirmButton);
    cancelButton.setBounds(CanvasLayout::dialogCancelButton);
    nameLabel.setBounds(CanvasLayout::dialogNameLabel);
    messageLabel.setBounds(CanvasLayout::dialogMessage);
}

void DeleteWindow::mouseDown(const juce::MouseEvent& event)
{
    if (pressIsOutsidePanel(*this, event))
        setVisible(false);
}

bool DeleteWindow::keyPressed(const juce::KeyPress& key)
{
    if (!isEscape(key))
        return false;
    setVisible(false);
    return true;
}

void DeleteWindow::visibilityChanged()
{
    if (isVisible())
    {
        if (isShowing())
            grabKeyboardFocus();
        return;
    }
    messageLabel.setText({}, juce::dontSendNotification);
    messageLabel.setVisible(false);
}

void DeleteWindow::showFailure(const juce::String& cause)
{
    messageLabel.setText(cause, juce::dontSendNotification);
    messageLabel.setVisible(true);
}
