/*
 * Edits a slider's value as text. openFor fills and focuses the field, and commit either sets the
 * slider and closes or marks the text as refused and leaves the field open. The knob pointer is
 * set only between openFor and close, and becomes null by itself if the slider is deleted.
 */
#include "ValueEntry.h"

#include "Parameters.h"

namespace
{
const juce::Colour fieldFill{0xff141414};
const juce::Colour fieldText{0xffffffff};
const juce::Colour refusedRed{0xffff6b5e};
} // namespace

ValueEntry::ValueEntry(const juce::Font& font)
{
    setFont(font);
    setJustification(juce::Justification::centred);
    setIndents(4, 0);
    setColour(backgroundColourId, fieldFill);
    setColour(outlineColourId, fieldText);
    setColour(focusedOutlineColourId, fieldText);
    setColour(textColourId, fieldText);
    setSelectAllWhenFocused(true);
    setVisible(false);
    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { close(); };
    onFocusLost = [this] { close(); };
    onTextChange = [this] { markRefused(false); };
}

void ValueEntry::openFor(juce::Slider& knobToEdit)
{
    knob = &knobToEdit;
    // setText below sends no change message, so onTextChange won't clear a mark left from the last
    // use.
    markRefused(false);
    setText(knobToEdit.getTextFromValue(knobToEdit.getValue()), false);
    setBounds(juce::Rectangle<int>(width, height).withCentre(knobToEdit.getBounds().getCentre()));
    setVisible(true);
    toFront(false);
    grabKeyboardFocus();
    selectAll();
}

void ValueEntry::commit()
{
    if (knob == nullptr)
    {
        close();
        return;
    }
    const auto value = Parameters::valueForText(knob->getComponentID(), getText());
    if (!value.has_value())
    {
        markRefused(true);
        selectAll();
        return;
    }
    {
        // One gesture, as a drag would report it, so the host records one change.
        juce::Slider::ScopedDragNotification gesture(*knob);
        // The synchronous notification reaches the listeners before the gesture's scope ends.
        knob->setValue(juce::jlimit(knob->getMinimum(), knob->getMaximum(), (double)*value),
                       juce::sendNotificationSync);
    }
    close();
}

void ValueEntry::close()
{
    // Hiding the focused field can lead to onFocusLost and a second close, which just sets the
    // same state again.
    knob = nullptr;
    setVisible(false);
}

void ValueEntry::markRefused(bool isRefused)
{
    refused = isRefused;
    setColour(outlineColourId, isRefused ? refusedRed : fieldText);
    setColour(focusedOutlineColourId, isRefused ? refusedRed : fieldText);
    // Text already in the field keeps the colour it was entered with, so it is recoloured
    // separately from the outline.
    applyColourToAllText(isRefused ? refusedRed : fieldText);
}
