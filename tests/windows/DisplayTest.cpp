#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include "tests/host-cases/HostWindowTest.h"

// The display under the plug-in's open window, as Windows paces its repaints. CTest runs this, and
// the window cases both platforms run (tests/host-cases), once as they are and once with Wine's
// DXGI switched off, the case in which the framework would find no display outputs.
namespace
{
// Counts its paints: each one is a repaint that reached the screen.
struct PaintCounter : juce::Component
{
    void paint(juce::Graphics&) override { ++paints; }
    int paints = 0;
};

class WindowsDisplay : public Vst3Editor
{
};
} // namespace

// The framework paces repaints by the display's refresh, found through DXGI; this program and
// the module link the same fallback for when DXGI has no display to offer. A window of this
// program beside the open editor must keep repainting.
TEST_F(WindowsDisplay, RepaintsReachTheScreenWhileTheEditorIsOpen)
{
    ASSERT_NO_FATAL_FAILURE(showPlugin(48000.0, 512));

    PaintCounter counter;
    counter.setBounds(0, 0, 200, 100);
    counter.addToDesktop(0);
    counter.setVisible(true);
    runMessagesFor(200);
    const int afterOpening = counter.paints;
    for (int i = 0; i < 5; ++i)
    {
        counter.repaint();
        runMessagesFor(100);
    }
    EXPECT_GE(counter.paints, afterOpening + 3) << "repaints after the first paint reach the window";
    counter.removeFromDesktop();
}
