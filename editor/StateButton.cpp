#include "StateButton.h"

namespace
{
// How much white the icon takes on under the mouse and while pressed: visibly lighter, never the
// faded look of an unavailable icon.
constexpr float hoverLight = 0.25f, pressLight = 0.45f;
} // namespace

StateButton::StateButton(const juce::Image& strip)
{
    const int frameHeight = strip.getHeight() / 2;
    const auto off =
        strip.isValid() ? strip.getClippedImage({0, 0, strip.getWidth(), frameHeight}) : juce::Image();
    const auto on = strip.isValid() ? strip.getClippedImage({0, frameHeight, strip.getWidth(), frameHeight})
                                    : juce::Image();

    setClickingTogglesState(true);
    setImages(false, false, true, off, 1.0f, juce::Colours::transparentBlack, off, 1.0f,
              juce::Colours::transparentBlack, on, 1.0f, juce::Colours::transparentBlack);
}

void setIconButtonImage(juce::ImageButton& button, const juce::Image& icon)
{
    // Hover and press light the icon up; only an unavailable icon is faint (see PresetBar).
    button.setImages(true, true, true, icon, 1.0f, juce::Colours::transparentBlack, icon, 1.0f,
                     juce::Colours::white.withAlpha(hoverLight), icon, 1.0f,
                     juce::Colours::white.withAlpha(pressLight));
}
