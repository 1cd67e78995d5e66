// Undo and redo in the window: preset loads and knob gestures are one step each, a browse away
// from a changed sound is one step back, and the history replays nothing from the host.
#include "editor/EditorTestSupport.h"

namespace undo_tests
{
// Neither value is a multiple the tests could confuse: 0.66 matches none of the presets' mixes, so
// reading mix back tells an edited sound from a loaded one.
constexpr float alphaMix = 0.1f, betaMix = 0.2f, editedMix = 0.66f;

// The helpers act through the widgets and the window's key handler, as a user would, instead of
// writing parameters directly. A direct write stands for the host in these tests.
class EditorUndo : public EditorFixture
{
  protected:
    void SetUp() override
    {
        addFactoryPreset("INITIALIZE", 0.05f);
        addFactoryPreset("Alpha", alphaMix);
        addFactoryPreset("Beta", betaMix);
        EditorFixture::SetUp();
    }

    // Chooses a preset from the bar as a pick in the menu does.
    void choose(const juce::String& name)
    {
        // The synchronous notification runs the selector's listeners before the call returns, so
        // the check below can read the new preset at once.
        for (int i = 0; i < selector().getNumItems(); ++i)
            if (selector().getItemText(i) == name)
                selector().setSelectedItemIndex(i, juce::sendNotificationSync);
        ASSERT_EQ(presets().getCurrentPreset(), name);
    }

    // A drag on a knob from press to release, `pixels` upwards in a few moves.
    void drag(Knob& knob, float pixels)
    {
        // Upwards is negative y. With 100 pixels the moves land 20, 40, 60, 80 and 100 above the
        // centre, and the release repeats the last position, so it adds no movement.
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown(mouseEventAt(knob, centre));
        for (int step = 1; step <= 5; ++step)
            knob.mouseDrag(mouseEventAt(knob, centre.translated(0.0f, -pixels * (float)step / 5.0f)));
        knob.mouseUp(mouseEventAt(knob, centre.translated(0.0f, -pixels)));
    }

    // A value set on a knob as one gesture, as the typed-value field sets it.
    void setByGesture(Knob& knob, double value)
    {
        // Announces the drag's start here and its end when it leaves scope, so the value change
        // falls inside the gesture.
        juce::Slider::ScopedDragNotification gesture(knob);
        knob.setValue(value, juce::sendNotificationSync);
    }

    bool press(const juce::KeyPress& key) { return mainWindow().keyPressed(key); }

    // commandModifier is Cmd on macOS and Ctrl elsewhere.
    static juce::KeyPress undoKey() { return {'z', juce::ModifierKeys::commandModifier, 0}; }
    static juce::KeyPress redoKey()
    {
        return {'z', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0};
    }
    static juce::KeyPress otherRedoKey() { return {'y', juce::ModifierKeys::commandModifier, 0}; }
};

TEST_F(EditorUndo, BrowsingAwayFromAChangedSoundIsOneStepBack)
{
    auto& editor = openEditor();
    editor.addToDesktop(0); // the bar follows the name on the display's refresh
    editor.setVisible(true);
    choose("Alpha");
    setByGesture(canvas().mixSlider, editedMix);
    setByGesture(canvas().widthSlider, 0.5);
    ASSERT_FLOAT_EQ(plainValue(ParameterIds::mix), editedMix);
    // Read back from the parameter, so the later check doesn't depend on how the slider's 0.5 maps
    // to it.
    const float editedWidth = plainValue(ParameterIds::width);

    choose("Beta");
    ASSERT_NEAR(plainValue(ParameterIds::mix), betaMix, 1e-6);

    ASSERT_TRUE(press(undoKey()));
    EXPECT_EQ(presets().getCurrentPreset(), "Alpha") << "the name the changed sound had";
    EXPECT_NEAR(plainValue(ParameterIds::mix), editedMix, 1e-6) << "the edit is back";
    EXPECT_NEAR(plainValue(ParameterIds::width), editedWidth, 1e-6) << "the whole parameter set";
    pumpMessages(100);
    EXPECT_EQ(selector().getText(), "Alpha") << "the bar follows the restored name";

    // Each pass ends with an undo, so the second key also starts on Alpha with Beta left to redo.
    for (const auto& key : {redoKey(), otherRedoKey()})
    {
        SCOPED_TRACE(key.getTextDescription());
        ASSERT_TRUE(press(key));
        EXPECT_EQ(presets().getCurrentPreset(), "Beta");
        EXPECT_NEAR(plainValue(ParameterIds::mix), betaMix, 1e-6);
        ASSERT_TRUE(press(undoKey()));
        EXPECT_EQ(presets().getCurrentPreset(), "Alpha");
    }
}

TEST_F(EditorUndo, AKnobDragIsOneStepHoweverManyPixelsItMoves)
{
    openEditor();
    const float before = plainValue(ParameterIds::mix);
    drag(canvas().mixSlider, 100.0f);
    const float afterFirst = plainValue(ParameterIds::mix);
    // The wide margin keeps the start and the end of the drag well apart, so undoing a single move
    // can't pass for undoing the whole drag.
    ASSERT_GT(afterFirst, before + 0.2f);
    juce::Thread::sleep(600); // a second gesture, not a run of wheel notches
    drag(canvas().mixSlider, 50.0f);
    const float afterSecond = plainValue(ParameterIds::mix);
    ASSERT_GT(afterSecond, afterFirst);

    ASSERT_TRUE(press(undoKey()));
    EXPECT_NEAR(plainValue(ParameterIds::mix), afterFirst, 1e-6) << "one drag undone, not one move";
    ASSERT_TRUE(press(undoKey()));
    EXPECT_NEAR(plainValue(ParameterIds::mix), before, 1e-6);
    // Two drags of five moves each are used up by two undos, so no move left a step of its own.
    EXPECT_FALSE(canvas().editHistory.canUndo());
    ASSERT_TRUE(press(redoKey()));
    EXPECT_NEAR(plainValue(ParameterIds::mix), afterFirst, 1e-6);
    ASSERT_TRUE(press(redoKey()));
    EXPECT_NEAR(plainValue(ParameterIds::mix), afterSecond, 1e-6);
    EXPECT_FALSE(canvas().editHistory.canRedo());
}

TEST_F(EditorUndo, AWheelTurnIsOneStepAndHostChangesAreLeftAlone)
{
    openEditor();
    auto& knob = canvas().lowpassSlider;
    const float before = plainValue(ParameterIds::lowpass);
    // A negative vertical delta turns the knob down, by about 0.195 per notch.
    juce::MouseWheelDetails notch{0.0f, -50.0f / 256.0f, false, false, false};
    for (int i = 0; i < 4; ++i)
        knob.mouseWheelMove(mouseEventAt(knob, knob.getLocalBounds().getCentre().toFloat(), 1, {}), notch);
    // Without this check the undo below would also pass if the wheel had done nothing.
    ASSERT_LT(plainValue(ParameterIds::lowpass), before);
    // The host moves another parameter meanwhile, without a gesture in the window.
    setPlain(ParameterIds::drive, 30.0f);

    ASSERT_TRUE(press(undoKey()));
    // The tolerance is in the parameter's own units and much looser than the one for mix.
    EXPECT_NEAR(plainValue(ParameterIds::lowpass), before, 0.5f) << "four notches, one step";
    EXPECT_NEAR(plainValue(ParameterIds::drive), 30.0f, 1e-4) << "the host's change stays";
    // Nothing is left after one undo, so the host's change to drive made no step either.
    EXPECT_FALSE(canvas().editHistory.canUndo());
}

TEST_F(EditorUndo, KeysWithoutTheCommandModifierAreNotUndo)
{
    openEditor();
    // Leaves a step in the history, so a key wrongly taken for undo would move mix.
    drag(canvas().mixSlider, 80.0f);
    const float dragged = plainValue(ParameterIds::mix);
    // The first two have the right letter without the command modifier, the third the modifier
    // with another letter.
    for (const auto& key :
         {juce::KeyPress('z', {}, 'z'), juce::KeyPress('z', juce::ModifierKeys::altModifier, 0),
          juce::KeyPress('x', juce::ModifierKeys::commandModifier, 0)})
    {
        SCOPED_TRACE(key.getTextDescription());
        EXPECT_FALSE(press(key));
        EXPECT_NEAR(plainValue(ParameterIds::mix), dragged, 1e-6);
    }
}

TEST_F(EditorUndo, BypassIsNeverPartOfAStep)
{
    openEditor();
    // Starts from off, so the click below switches bypass on.
    setPlain(ParameterIds::bypass, 0.0f);
    const auto nameBefore = presets().getCurrentPreset();
    choose("Alpha");
    // triggerClick only posts a message; the click happens while the messages are pumped.
    canvas().bypassButton.triggerClick();
    pumpMessages(20);
    ASSERT_GT(plainValue(ParameterIds::bypass), 0.5f);
    // Bypass changed after the preset load. Had it made a step, this undo would switch it off and
    // leave Alpha loaded.
    ASSERT_TRUE(press(undoKey()));
    EXPECT_GT(plainValue(ParameterIds::bypass), 0.5f) << "the session's switch stays";
    EXPECT_EQ(presets().getCurrentPreset(), nameBefore) << "the step undone is the preset load";
}
} // namespace undo_tests
