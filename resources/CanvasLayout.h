#pragma once

#include <juce_graphics/juce_graphics.h>

// Where the editor's controls sit on the 1826 x 1018 design canvas. The artwork is drawn around
// them (the background's legends and scales surround the controls, the dialog backdrops' panel
// holds the dialogs' children) and the editor places its children on them, so the artwork
// generator and the editor both take them from here.
namespace CanvasLayout
{
using Rect = juce::Rectangle<int>;

constexpr int width = 1826;
constexpr int height = 1018;

// The main window's children.
inline const Rect bypassButton{96, 87, 154, 58};
inline const Rect modulateButton{255, 87, 154, 58};
inline const Rect presetSelector{548, 80, 730, 64};
inline const Rect presetMessage{548, 146, 730, 26};
inline const Rect previousPresetButton{1312, 90, 41, 41};
inline const Rect nextPresetButton{1355, 90, 42, 40};
inline const Rect saveIconButton{1548, 92, 40, 40};
inline const Rect deleteIconButton{1604, 92, 40, 40};
inline const Rect timeSlider{239, 458, 200, 205};
inline const Rect plateSlider{1387, 460, 200, 205};
inline const Rect mixSlider{828, 363, 170, 170};
inline const Rect preDelaySlider{674, 421, 75, 75};
inline const Rect widthSlider{1079, 421, 75, 75};
inline const Rect highpassSlider{674, 675, 75, 75};
inline const Rect lowpassSlider{1078, 675, 75, 75};
inline const Rect driveSlider{858, 659, 110, 110};
inline const Rect inputGainSlider{509, 900, 80, 68};
inline const Rect outputGainSlider{1258, 900, 80, 68};
inline const Rect inputMeter{93, 909, 344, 42};
inline const Rect outputMeter{1347, 909, 344, 42};
inline const Rect inputClip{458, 917, 26, 26};
inline const Rect outputClip{1712, 917, 26, 26};
// An invisible hot spot over the panel's logo that shows the version label beside it.
inline const Rect versionToggle{846, 886, 133, 75};
inline const Rect versionLabel{966, 870, 100, 100};

// The save and delete dialogs cover the whole canvas: the opaque panel drawn in their backdrops,
// and the children placed over it.
inline const Rect dialogPanel{450, 234, 924, 528};
inline const Rect dialogNameEditor{648, 465, 530, 67};
inline const Rect dialogNameLabel{401, 472, 1023, 75};
inline const Rect dialogMessage{648, 534, 530, 44};
inline const Rect dialogConfirmButton{665, 581, 227, 68};
inline const Rect dialogCancelButton{934, 581, 227, 68};
// A press inside this area, centred in the dialog and larger than the drawn panel, keeps the
// dialog open; one outside it closes the dialog.
constexpr int dialogPressAreaWidth = 1023;
constexpr int dialogPressAreaHeight = 628;
} // namespace CanvasLayout
