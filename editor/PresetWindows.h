#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Style.h"

// The save and delete dialogs: overlays over the whole canvas, a dark veil around a centred panel.
// They are not modal; a press on the veil outside the panel dismisses them. The main window connects
// their buttons to the preset manager.

// The area that keeps a dialog open when pressed: the layout's press area centred in the overlay.
juce::Rectangle<int> presetDialogPanel(int overlayWidth, int overlayHeight);

class SaveWindow : public juce::Component, private juce::ComponentMovementWatcher
{
  public:
    SaveWindow();
    ~SaveWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;

    // Shows the window with the field holding `name`, all selected so that typing replaces it.
    void open(const juce::String& name);

    // Shown in the panel when the preset could not be written or a typed character was refused;
    // cleared once the name is changed.
    void showFailure(const juce::String& cause);
    void clearMessage();
    juce::String getMessage() const { return messageLabel.getText(); }

    // The question before a save replaces a user preset: the Save button gives way to Replace,
    // Cancel returns to the name. Editing the name also withdraws the question.
    void askToReplace(const juce::String& name);
    bool isAskingToReplace() const { return replaceButton.isVisible(); }
    void withdrawQuestion();

    // Cancel: withdraws the question if one is asked, otherwise closes the window.
    void cancel();

    bool keyPressed(const juce::KeyPress& key) override;

    // A name keeps every character a file name can hold except these: the path separators of the
    // systems presets travel between, the drive colon and control characters.
    static bool isAllowedNameCharacter(juce::juce_wchar character);
    // The refused characters of a text, each named once, for the message.
    static juce::String describeRefused(const juce::String& refused);

  private:
    Style<147, 1, 0, 0> style;

  public:
    juce::TextEditor nameEditor;
    juce::ImageButton saveButton{"SAVE"};
    juce::ImageButton cancelButton{"CANCEL"};
    juce::ImageButton replaceButton{"REPLACE"};

  private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;
    void nameChanged();

    juce::Label messageLabel;
    juce::String nameThatFailed;
    juce::Image panelImage;
    juce::Image saveButtonImage;
    juce::Image cancelButtonImage;
    juce::Image replaceButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveWindow)
};

class DeleteWindow : public juce::Component
{
  public:
    DeleteWindow();
    ~DeleteWindow() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    void visibilityChanged() override;

    // Shows the window naming the preset it would delete.
    void open(const juce::String& name);

    // Shown in the panel when the preset could not be deleted; cleared when the window closes.
    void showFailure(const juce::String& cause);
    juce::String getMessage() const { return messageLabel.getText(); }

  private:
    Style<147, 1, 0, 0> style;

  public:
    juce::Label nameLabel{"PRESETNAME", {}};
    juce::ImageButton deleteButton{"DELETE"};
    juce::ImageButton cancelButton{"CANCEL"};

  private:
    juce::Label messageLabel;
    juce::Image panelImage;
    juce::Image deleteButtonImage;
    juce::Image cancelButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeleteWindow)
};
