#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "Style.h"

// The save and delete dialogs: overlays over the whole canvas, a dark veil around a centred panel.
// They are not modal; a press on the veil outside the panel dismisses them. The preset bar connects
// their Save, Replace and Delete buttons to the preset manager; Cancel is the dialogs' own.

// The area that keeps a dialog open when pressed: the layout's press area centred in the overlay.
juce::Rectangle<int> presetDialogPanel(int overlayWidth, int overlayHeight);

// What the two dialogs share: their style, the panel artwork, the Cancel button, the message line
// in the panel, and dismissal by a press outside the panel or by Escape, which acts as Cancel.
class PresetDialog : public juce::Component
{
  public:
    explicit PresetDialog(const juce::Image& panel);
    ~PresetDialog() override;

    void paint(juce::Graphics& g) override;
    // Places the Cancel button and the message; each dialog places the rest.
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;

    // What the Cancel button does.
    virtual void cancel() = 0;

    juce::String getMessage() const { return messageLabel.getText(); }

  protected:
    // No artwork of its own: the interface font and the name field's background.
    Style<1> style;

  public:
    juce::ImageButton cancelButton{"CANCEL"};

  protected:
    juce::Label messageLabel;

  private:
    juce::Image panelImage;
    juce::Image cancelButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetDialog)
};

class SaveWindow : public PresetDialog, private juce::ComponentMovementWatcher
{
  public:
    SaveWindow();

    void resized() override;

    // Shows the window with the field holding `name`, all selected so that typing replaces it.
    void open(const juce::String& name);

    // Shown in the panel when the preset could not be written or the name cannot be saved;
    // cleared once the name is changed (and, for the name's own problem, once it is gone).
    void showFailure(const juce::String& cause);
    void clearMessage();

    // The question before a save replaces a user preset: the Save button gives way to Replace,
    // Cancel returns to the name. Editing the name also withdraws the question.
    void askToReplace(const juce::String& name);
    bool isAskingToReplace() const { return replaceButton.isVisible(); }
    void withdrawQuestion();

    // Cancel: withdraws the question if one is asked, otherwise closes the window.
    void cancel() override;

    // What keeps the typed name from being saved (refused characters, its length), empty if
    // nothing does. The name stays as typed either way; Save refuses it until it is changed.
    juce::String problemWithName() const;

    juce::TextEditor nameEditor;
    juce::ImageButton saveButton{"SAVE"};
    juce::ImageButton replaceButton{"REPLACE"};

  private:
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;
    void componentMovedOrResized(bool, bool) override {}
    void componentPeerChanged() override {}
    void componentVisibilityChanged() override;
    void nameChanged();

    juce::String nameThatFailed;
    juce::Image saveButtonImage;
    juce::Image replaceButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(SaveWindow)
};

class DeleteWindow : public PresetDialog
{
  public:
    DeleteWindow();

    void resized() override;
    void visibilityChanged() override;

    // Shows the window naming the preset it would delete.
    void open(const juce::String& name);

    // Shown in the panel when the preset could not be deleted; cleared when the window closes.
    void showFailure(const juce::String& cause);

    // Cancel: closes the window.
    void cancel() override;

    juce::Label nameLabel{"PRESETNAME", {}};
    juce::ImageButton deleteButton{"DELETE"};

  private:
    juce::Image deleteButtonImage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeleteWindow)
};
