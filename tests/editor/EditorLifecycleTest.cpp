// Opening and closing the editor the way hosts do, on screen, again and again.
#include <malloc.h>

#include "editor/EditorTestSupport.h"

namespace
{
// Opens and closes real desktop windows repeatedly and checks that no window, active editor or
// sizeable heap memory remains. openAndCloseOnScreen runs one whole cycle, and heapInUse is read
// before and after many of them. The other tests close the editor with a dialog and menu open, and
// restore processor state under an open editor.
size_t heapInUse()
{
    const auto info = mallinfo2();
    // glibc counts large blocks mapped on their own apart from the rest, in hblkhd; without it,
    // big image buffers could be missed.
    return info.uordblks + info.hblkhd;
}
} // namespace

class EditorLifecycle : public EditorFixture
{
  protected:
    void openAndCloseOnScreen()
    {
        auto& editor = openEditor();
        editor.addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor.setVisible(true);
        // A level above zero gives the meters something to show while messages run.
        processor->outputLevelLeft = 0.5f;
        pumpMessages(20);
        closeEditor();
    }
};

TEST_F(EditorLifecycle, OpeningAndClosingTwentyTimesLeavesNothingBehind)
{
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    // The first opening fills the image cache and the font caches; later ones must reuse them.
    openAndCloseOnScreen();
    openAndCloseOnScreen();
    const auto heapBefore = heapInUse();

    for (int i = 0; i < 20; ++i)
    {
        openAndCloseOnScreen();
        ASSERT_EQ(processor->getActiveEditor(), nullptr);
        ASSERT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    }

    const auto heapAfter = heapInUse();
    // The sizes are unsigned, so a shrunken heap would otherwise wrap round to a huge growth.
    const auto growth = heapAfter > heapBefore ? heapAfter - heapBefore : 0;
    // One leaked canvas would hold megabytes of decoded artwork; allow a little allocator noise.
    EXPECT_LT(growth, (size_t)(2 * 1024 * 1024)) << "heap grew by " << growth << " bytes over 20 editors";
}

TEST_F(EditorLifecycle, ClosingWithADialogAndTheMenuOpenIsSafe)
{
    const int desktopWindows = juce::Desktop::getInstance().getNumComponents();
    for (int i = 0; i < 3; ++i)
    {
        auto& editor = openEditor();
        editor.addToDesktop(0);
        editor.setVisible(true);
        auto window = canvas();
        const int children = window.presetMenuArea.getNumChildComponents();
        window.presetBar.openSaveWindow();
        window.presetSelector.showPopup();
        pumpMessages(50);
        EXPECT_EQ(window.presetMenuArea.getNumChildComponents(), children + 1)
            << "the menu opens on the canvas, not the desktop";
        // One more window, the editor's own: the dialog and the menu must add none.
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows + 1);
        closeEditor();
        EXPECT_EQ(juce::Desktop::getInstance().getNumComponents(), desktopWindows);
    }
}

TEST_F(EditorLifecycle, StateRestoreWhileTheEditorIsOpenMovesTheControls)
{
    openEditor();
    auto window = canvas();
    juce::MemoryBlock state;
    setPlain("Mix", 0.8f);
    processor->getStateInformation(state);
    // Moves the value away from the saved 0.8, so finding 0.8 afterwards proves the restore
    // reached the slider.
    setPlain("Mix", 0.1f);
    processor->setStateInformation(state.getData(), (int)state.getSize());
    pumpMessages();
    EXPECT_NEAR(window.mixSlider.getValue(), 0.8, 1e-6);
}
