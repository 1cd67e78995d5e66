#include "Knob.h"

Knob::Knob() : juce::Slider(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox) {}

bool Knob::asksForTypedValue(const juce::ModifierKeys& modifiers)
{
    return modifiers.isPopupMenu() || modifiers.isCtrlDown();
}

void Knob::mouseDown(const juce::MouseEvent& event)
{
    pressAskedForTypedValue = asksForTypedValue(event.mods);
    if (pressAskedForTypedValue)
    {
        if (isEnabled() && onTypeValue)
            onTypeValue(*this);
        return;
    }
    stopTimer();
    juce::Slider::mouseDown(event);
    dragProportion = valueToProportionOfLength(getValue());
    lastDragY = event.position.y;
    showValue();
}

void Knob::mouseDrag(const juce::MouseEvent& event)
{
    if (pressAskedForTypedValue || !isEnabled())
        return;
    // Each move counts from the last one, so pressing or releasing Shift mid-drag changes the
    // speed from there on without a jump. The proportion is kept unrounded, so slow drags over
    // a stepped knob still add up to a step.
    const double pixels = (double)(lastDragY - event.position.y);
    lastDragY = event.position.y;
    const double speed = event.mods.isShiftDown() ? fineFactor : 1.0;
    dragProportion = juce::jlimit(0.0, 1.0, dragProportion + pixels / dragPixelsForFullTravel * speed);
    setValue(proportionOfLengthToValue(dragProportion), juce::sendNotificationSync);
}

void Knob::mouseUp(const juce::MouseEvent& event)
{
    if (pressAskedForTypedValue)
    {
        pressAskedForTypedValue = false;
        return;
    }
    juce::Slider::mouseUp(event);
    hideValueNow();
}

void Knob::hideValueNow()
{
    if (valueShown && onHideValue)
        onHideValue(*this, false);
    valueShown = false;
}

void Knob::mouseEnter(const juce::MouseEvent& event)
{
    juce::Slider::mouseEnter(event);
    waitToShowOnHover(event);
}

void Knob::mouseMove(const juce::MouseEvent& event)
{
    juce::Slider::mouseMove(event);
    waitToShowOnHover(event);
}

void Knob::mouseExit(const juce::MouseEvent& event)
{
    juce::Slider::mouseExit(event);
    stopTimer();
    if (!event.mods.isAnyMouseButtonDown())
        hideValueNow();
}

void Knob::waitToShowOnHover(const juce::MouseEvent& event)
{
    // A moving mouse restarts the pause, as for a tooltip; a value already shown stays.
    if (showsValue && !valueShown && isEnabled() && !event.mods.isAnyMouseButtonDown())
        startTimer(hoverDelayMs);
}

void Knob::timerCallback()
{
    stopTimer();
    if (isMouseOver(false) && !isMouseButtonDown())
        showValue();
}

void Knob::mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    auto scaled = wheel;
    if (event.mods.isShiftDown())
    {
        scaled.deltaX *= (float)fineFactor;
        scaled.deltaY *= (float)fineFactor;
    }
    juce::Slider::mouseWheelMove(event, scaled);
    if (!event.mods.isAnyMouseButtonDown())
    {
        // The bubble shows the turned value for a moment; later changes from elsewhere do not show it.
        showValue();
        if (valueShown && onHideValue)
            onHideValue(*this, true);
        valueShown = false;
    }
}

void Knob::valueChanged()
{
    if (valueShown && onShowValue)
        onShowValue(*this);
}

void Knob::showValue()
{
    if (!showsValue || !onShowValue)
        return;
    valueShown = true;
    onShowValue(*this);
}
