#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor places its controls on the 1826 x 1018 design canvas. The background draws its
// legends and scales around these rectangles, so they must match the editor's layout exactly.
namespace canvas
{
using R = juce::Rectangle<int>;

constexpr int width = 1826;
constexpr int height = 1018;

inline const R bypassButton{96, 87, 154, 58};
inline const R modulateButton{255, 87, 154, 58};
inline const R presetSelector{548, 80, 730, 64};
inline const R previousPresetButton{1312, 90, 41, 41};
inline const R nextPresetButton{1355, 90, 42, 40};
inline const R saveIconButton{1584, 92, 40, 40};
inline const R deleteIconButton{1640, 92, 40, 40};
inline const R timeSlider{239, 458, 200, 205};
inline const R plateSlider{1387, 460, 200, 205};
inline const R mixSlider{828, 363, 170, 170};
inline const R preDelaySlider{674, 421, 75, 75};
inline const R widthSlider{1079, 421, 75, 75};
inline const R highpassSlider{674, 675, 75, 75};
inline const R lowpassSlider{1078, 675, 75, 75};
inline const R driveSlider{858, 659, 110, 110};
inline const R inputGainSlider{509, 900, 80, 68};
inline const R outputGainSlider{1258, 900, 80, 68};
inline const R inputMeter{93, 909, 344, 42};
inline const R outputMeter{1347, 909, 344, 42};
inline const R inputClip{458, 917, 26, 26};
inline const R outputClip{1712, 917, 26, 26};
inline const R versionToggle{846, 886, 133, 75};
inline const R versionLabel{966, 870, 100, 100};

// The dialogs: the opaque panel drawn in the backdrop, and the children placed over it.
inline const R dialogPanel{450, 234, 924, 528};
inline const R dialogNameEditor{648, 465, 530, 67};
inline const R dialogNameLabel{401, 472, 1023, 75};
inline const R dialogConfirmButton{665, 581, 227, 68};
inline const R dialogCancelButton{934, 581, 227, 68};

// The image buttons draw their frame centred in their bounds at natural size.
inline R centredFrame(R bounds, int frameWidth, int frameHeight)
{
    return R(frameWidth, frameHeight).withCentre(bounds.getCentre());
}
} // namespace canvas
