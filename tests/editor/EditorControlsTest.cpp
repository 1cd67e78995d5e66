// The film-strip knobs, the state buttons and the icon buttons: which frame a value shows, how
// the controls follow their parameters and the mouse, and which ones report a parameter to hosts.
#include <functional>
#include <thread>
#include <vector>

#include "BinaryData.h"
#include "editor/EditorTestSupport.h"

namespace
{
// A strip whose frames are solid, distinct colours, so a rendered pixel names the frame drawn.
juce::Image colouredStrip(int width, int frameHeight, int frames)
{
    juce::Image strip(juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int f = 0; f < frames; ++f)
    {
        // Red rises by one per frame, so no two of up to 246 frames share a colour, and full alpha
        // keeps the drawn pixel equal to the strip's.
        g.setColour(juce::Colour((juce::uint8)(10 + f), (juce::uint8)(200 - f), (juce::uint8)(f * 3),
                                 (juce::uint8)255));
        g.fillRect(0, f * frameHeight, width, frameHeight);
    }
    return strip;
}

// Identifies a frame by its centre pixel alone, so the strip needs a different colour in the
// middle of each frame. Returns the first match, or -1 when no frame has that colour, for example
// because nothing was drawn.
int frameShownIn(const juce::Image& rendered, const juce::Image& strip, int frameHeight)
{
    const auto pixel = rendered.getPixelAt(rendered.getWidth() / 2, rendered.getHeight() / 2);
    for (int f = 0; f < strip.getHeight() / frameHeight; ++f)
        if (strip.getPixelAt(strip.getWidth() / 2, f * frameHeight + frameHeight / 2) == pixel)
            return f;
    return -1;
}

// Calls the style's drawing directly, with a slider that merely fills the argument. Target and
// slider have the size of one frame, so the picture needs no scaling that could blend neighbouring
// frames.
template <int N> int frameDrawnAt(Style<N>& style, int width, int frameHeight, float proportion)
{
    juce::Slider slider;
    slider.setSize(width, frameHeight);
    juce::Image target(juce::Image::ARGB, width, frameHeight, true);
    juce::Graphics g(target);
    style.drawRotarySlider(g, 0, 0, width, frameHeight, proportion, 0.0f, 1.0f, slider);
    return frameShownIn(target, style.getImage(), frameHeight);
}

juce::Image image(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

TEST(EditorControlsFrames, ProportionPicksTruncatedFrameForEveryStrip)
{
    struct Case
    {
        const char* strip;
        int (*frameFor)(float);
        int atHalf, last;
    };
    // The expected middle frame is (frames - 1) / 2 with the fraction dropped: 147 frames give 73,
    // while 128 frames give 63.5 and so 63. A single-frame strip stays at 0 throughout.
    const Case cases[] = {
        {"input/output 147", &Style<147>::frameForProportion, 73, 146},
        {"mix and small 129", &Style<129>::frameForProportion, 64, 128},
        {"drive 128", &Style<128>::frameForProportion, 63, 127},
        {"time 7", &Style<7>::frameForProportion, 3, 6},
        {"plate 5", &Style<5>::frameForProportion, 2, 4},
        {"preset selector 1", &Style<1>::frameForProportion, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strip);
        EXPECT_EQ(c.frameFor(0.0f), 0);
        EXPECT_EQ(c.frameFor(0.5f), c.atHalf);
        EXPECT_EQ(c.frameFor(1.0f), c.last);
    }
    // Each of Time's settings needs its own frame. Since the frame number is truncated, a product
    // such as 5 / 6 * 6 that came out a hair under 5 would show the frame of the setting before.
    for (int step = 0; step <= 6; ++step)
        EXPECT_EQ((Style<7>::frameForProportion((float)step / 6.0f)), step) << "time step " << step;
}

TEST(EditorControlsFrames, FivePlateStripDrawsFrameTwoAt074AndThreeAt075)
{
    // Five frames have four intervals: 0.74 * 4 = 2.96 truncates to 2, and 0.75 * 4 = 3 is where
    // frame 3 begins.
    Style<5> style(colouredStrip(200, 205, 5));
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.74f)), 2);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.75f)), 3);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.0f)), 0);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 1.0f)), 4);
}

TEST(EditorControlsFrames, SingleFrameStyleDrawsTheWholeImageForAnyProportion)
{
    Style<1> style(colouredStrip(30, 20, 1));
    for (float p : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ((frameDrawnAt<1>(style, 30, 20, p)), 0) << p;
}

TEST(EditorControlsFrames, MissingImageDrawsNothing)
{
    // The braces matter: with parentheses this line would declare a function that returns a
    // Style<5>.
    Style<5> style{juce::Image()};
    juce::Slider slider;
    juce::Image target(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(target);
    style.drawRotarySlider(g, 0, 0, 20, 20, 0.5f, 0.0f, 1.0f, slider);
    EXPECT_EQ(target.getPixelAt(10, 10).getAlpha(), 0);
}

using EditorControls = EditorFixture;

TEST_F(EditorControls, KnobsRenderTheFrameOfTheirParameterValue)
{
    struct Case
    {
        const char* id;
        const char* data;
        int size;
        int frames;
    };
    const Case cases[] = {
        {"Mix", BinaryData::mix_png, BinaryData::mix_pngSize, 129},
        {"Drive", BinaryData::drive_png, BinaryData::drive_pngSize, 128},
        {"Input Gain", BinaryData::input_output_slider_png, BinaryData::input_output_slider_pngSize, 147},
        {"Width", BinaryData::small_png, BinaryData::small_pngSize, 129},
        {"Time", BinaryData::time_png, BinaryData::time_pngSize, 7},
        {"Plate", BinaryData::plate_png, BinaryData::plate_pngSize, 5},
    };
    openEditor();
    for (const auto& c : cases)
        for (float normalised : {0.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(juce::String(c.id) + " at " + juce::String(normalised));
            parameter(c.id).setValueNotifyingHost(normalised);
            // The sliders carry their parameter IDs as component IDs.
            auto& slider = dynamic_cast<Knob&>(*mainWindow().findChildWithID(c.id));
            const auto strip = image(c.data, c.size);
            const int frameHeight = strip.getHeight() / c.frames;
            // The same truncation as in the frame tests: Drive at 0.5 gives 0.5 * 127 = 63.5, so
            // frame 63, which starts at y = 63 * frameHeight in the strip.
            const int proportionFrame = (int)(normalised * (float)(c.frames - 1));
            // Fatal, because the comparison below is pixel for pixel and needs the knob to show
            // the strip unscaled.
            ASSERT_EQ(slider.getWidth(), strip.getWidth());
            EXPECT_TRUE(samePixels(render(slider), slider.getLocalBounds(), strip,
                                   {0, proportionFrame * frameHeight, strip.getWidth(), frameHeight}));
        }
}

TEST_F(EditorControls, ButtonsAndTheirParametersFollowEachOther)
{
    openEditor();
    auto window = canvas();
    const auto strip = image(BinaryData::bypass_button_png, BinaryData::bypass_button_pngSize);
    // The 129 by 50 picture sits centred in a 154 by 58 button, which puts its corner at (12, 4)
    // after integer division. The strip holds the off picture at y = 0 and the on picture at y =
    // 50.
    const juce::Rectangle<int> drawnFrame{(154 - 129) / 2, (58 - 50) / 2, 129, 50};

    EXPECT_FALSE(window.bypassButton.getToggleState());
    EXPECT_TRUE(samePixels(render(window.bypassButton), drawnFrame, strip, {0, 0, 129, 50}));

    // A synchronous notification runs the button's listeners before the call returns, so the
    // parameter can be read on the next line without pumping messages.
    window.bypassButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(plainValue("Bypass"), 1.0f);
    EXPECT_TRUE(samePixels(render(window.bypassButton), drawnFrame, strip, {0, 50, 129, 50}));

    setPlain("Bypass", 0.0f);
    EXPECT_FALSE(window.bypassButton.getToggleState());

    EXPECT_TRUE(window.modulateButton.getToggleState()) << "Modulate defaults to on";
    setPlain("Modulate", 0.0f);
    EXPECT_FALSE(window.modulateButton.getToggleState());
    window.modulateButton.setToggleState(true, juce::sendNotificationSync);
    EXPECT_EQ(plainValue("Modulate"), 1.0f);
}

TEST_F(EditorControls, HostAutomationFromAnotherThreadMovesTheControls)
{
    openEditor();
    auto window = canvas();
    std::thread host(
        [this]
        {
            parameter("Bypass").setValueNotifyingHost(1.0f);
            parameter("Mix").setValueNotifyingHost(0.75f);
        });
    host.join();
    // JUCE hands parameter changes made on another thread to the controls through the message
    // loop, so they arrive during this pump. The join comes first so that both changes have been
    // made by then.
    pumpMessages(50);
    EXPECT_TRUE(window.bypassButton.getToggleState());
    EXPECT_NEAR(window.mixSlider.getValue(), 0.75, 1e-6);
}

TEST_F(EditorControls, StateButtonsDoNotChangeOnHover)
{
    openEditor();
    auto window = canvas();
    for (auto* button : {&window.bypassButton, &window.modulateButton})
    {
        EXPECT_TRUE(button->getClickingTogglesState());
        // The bounds show that the button was given a single frame as its image, not the whole
        // two-frame strip.
        EXPECT_EQ(button->getNormalImage().getBounds(), juce::Rectangle<int>(0, 0, 129, 50));
        const auto normal = button->getNormalImage();
        const auto over = button->getOverImage();
        EXPECT_TRUE(samePixels(normal, normal.getBounds(), over, over.getBounds()));
    }
}

TEST_F(EditorControls, DoubleClickReturnsToTheDefault)
{
    openEditor();
    auto window = canvas();
    // Both start away from their defaults, or a double-click that did nothing would pass.
    setPlain("Mix", 0.9f);
    setPlain("Time", 6.0f);
    for (auto* slider : {&window.mixSlider, &window.timeSlider})
        slider->mouseDoubleClick(mouseEventAt(*slider, slider->getLocalBounds().getCentre().toFloat(), 2));
    EXPECT_FLOAT_EQ(plainValue("Mix"), 0.3f);
    EXPECT_FLOAT_EQ(plainValue("Time"), 2.0f);
}

TEST_F(EditorControls, DraggingUpAQuarterOfAThousandCanvasPixelsSweepsTheWholeRange)
{
    openEditor();
    auto window = canvas();
    setPlain("Mix", 0.0f);
    auto& slider = window.mixSlider;
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown(mouseEventAt(slider, start));
    // The full range takes 250 pixels, so 125 pixels up, which is negative y, gives 0.5. The value
    // is read before mouseUp because the parameter has to follow during the drag, not at its end.
    slider.mouseDrag(mouseEventAt(slider, start.translated(0.0f, -125.0f)));
    EXPECT_NEAR(plainValue("Mix"), 0.5f, 1e-3);
    slider.mouseUp(mouseEventAt(slider, start.translated(0.0f, -125.0f)));
}

TEST_F(EditorControls, ValueBubblesShowTheRoundedTextClearOfEveryOtherControl)
{
    openEditor();
    auto window = canvas();
    struct Case
    {
        Knob* knob;
        bool hasBubble;
    };
    // Time and Plate have no bubble, as their artwork already carries a readout.
    const Case cases[] = {{&window.mixSlider, true},        {&window.inputGainSlider, true},
                          {&window.outputGainSlider, true}, {&window.preDelaySlider, true},
                          {&window.driveSlider, true},      {&window.highpassSlider, true},
                          {&window.lowpassSlider, true},    {&window.widthSlider, true},
                          {&window.timeSlider, false},      {&window.plateSlider, false}};
    auto& bubble = window.valueBubble;
    for (const auto& c : cases)
        for (const double proportion : {0.0, 0.37, 1.0})
        {
            SCOPED_TRACE(c.knob->getComponentID() + " at " + juce::String(proportion));
            auto& p = parameter(c.knob->getComponentID());
            p.setValueNotifyingHost((float)proportion);
            const auto centre = c.knob->getLocalBounds().getCentre().toFloat();
            // The press alone brings up the bubble, before any drag, and the release further down
            // has to hide it at once, without the delay that follows a wheel move.
            c.knob->mouseDown(mouseEventAt(*c.knob, centre));
            EXPECT_EQ(bubble.isVisible(), c.hasBubble);
            if (c.hasBubble)
            {
                EXPECT_EQ(bubble.getParentComponent(), &mainWindow())
                    << "the bubble belongs on the scaled canvas";
                EXPECT_EQ(bubble.getTarget(), c.knob);
                EXPECT_EQ(bubble.getText(), p.getText(p.getValue(), 0));
                EXPECT_TRUE(mainWindow().getLocalBounds().contains(bubble.getBounds()));
                for (auto* other : mainWindow().getChildren())
                {
                    // Left out are the knob itself, the bubble, presetMenuArea, hidden components
                    // and anything with the bounds of the whole canvas, which a bubble inside the
                    // canvas could not help overlapping.
                    if (other != c.knob && other != &bubble && other != &window.presetMenuArea &&
                        other->isVisible() && other->getBounds() != mainWindow().getLocalBounds())
                    {
                        EXPECT_FALSE(bubble.getBounds().intersects(other->getBounds()))
                            << "covers " << other->getComponentID() << other->getName();
                    }
                }
            }
            c.knob->mouseUp(mouseEventAt(*c.knob, centre));
            EXPECT_FALSE(bubble.isVisible());
        }
}

TEST_F(EditorControls, BubbleTextsMatchTheShownPrecision)
{
    openEditor();
    auto window = canvas();
    struct Case
    {
        Knob* knob;
        float value;
        const char* text;
    };
    // -0.004 dB rounds to zero at two decimals but keeps its sign, so the bubble reads -0.00dB.
    const Case cases[] = {
        {&window.mixSlider, 0.22f, "22%"},          {&window.mixSlider, 0.29f, "29%"},
        {&window.widthSlider, 1.0f, "100%"},        {&window.driveSlider, 49.0f, "98%"},
        {&window.lowpassSlider, 1000.7f, "1001Hz"}, {&window.inputGainSlider, -0.004f, "-0.00dB"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.knob->getComponentID() + " " + c.text);
        setPlain(c.knob->getComponentID(), c.value);
        const auto centre = c.knob->getLocalBounds().getCentre().toFloat();
        c.knob->mouseDown(mouseEventAt(*c.knob, centre));
        EXPECT_EQ(window.valueBubble.getText(), c.text);
        c.knob->mouseUp(mouseEventAt(*c.knob, centre));
    }
}

TEST_F(EditorControls, ShiftDragsAndShiftWheelsMoveATenthAsFar)
{
    openEditor();
    auto window = canvas();
    auto& knob = window.mixSlider;
    const auto shift =
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto plain = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
    struct Move
    {
        float pixelsUp;
        bool shifted;
    };
    struct Case
    {
        const char* what;
        std::vector<Move> moves;
        float mix;
    };
    // With 250 pixels for the full range and a tenth of that speed under shift, 100 plain pixels
    // give 0.4 and 100 shifted ones 0.04, together 0.44. The other order gives 0.04 + 50 / 250 =
    // 0.24. Changing shift in mid-drag must leave the distance already covered as it was.
    const std::vector<Case> cases{
        {"plain drag", {{125.0f, false}}, 0.5f},
        {"shift drag", {{125.0f, true}}, 0.05f},
        {"shift pressed mid-drag", {{100.0f, false}, {100.0f, true}}, 0.44f},
        {"shift released mid-drag", {{100.0f, true}, {50.0f, false}}, 0.24f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        setPlain("Mix", 0.0f);
        auto position = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseDown(mouseEventAt(knob, position));
        for (const auto& move : c.moves)
            for (int step = 0; step < 10; ++step)
            {
                // Each stretch is split into ten events, as a real drag arrives in pieces, and
                // position carries on from one stretch to the next, as the pointer does.
                position = position.translated(0.0f, -move.pixelsUp / 10.0f);
                knob.mouseDrag(mouseEventAt(knob, position, 1, move.shifted ? shift : plain));
            }
        knob.mouseUp(mouseEventAt(knob, position));
        EXPECT_NEAR(plainValue("Mix"), c.mix, 1e-3);
    }

    // A slow shift drag over a stepped knob still adds up to steps.
    setPlain("Time", 0.0f);
    auto position = window.timeSlider.getLocalBounds().getCentre().toFloat();
    window.timeSlider.mouseDown(mouseEventAt(window.timeSlider, position));
    // 500 pixels under shift count as 50, a fifth of the 250 for full travel, and 0.2 * 6 = 1.2
    // settles on setting 1. One event alone moves 0.012 of a setting, so a knob that rounded after
    // each event and forgot the rest would stay at 0.
    for (int step = 0; step < 100; ++step)
    {
        position = position.translated(0.0f, -5.0f);
        window.timeSlider.mouseDrag(mouseEventAt(window.timeSlider, position, 1, shift));
    }
    window.timeSlider.mouseUp(mouseEventAt(window.timeSlider, position));
    EXPECT_FLOAT_EQ(plainValue("Time"), 1.0f) << "500 shifted pixels are a fifth of the travel";

    for (const bool shifted : {false, true})
    {
        SCOPED_TRACE(shifted ? "shift wheel" : "wheel");
        setPlain("Mix", 0.5f);
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = 0.1f;
        const auto centre = knob.getLocalBounds().getCentre().toFloat();
        knob.mouseWheelMove(
            mouseEventAt(knob, centre, 1, shifted ? juce::ModifierKeys::shiftModifier : juce::ModifierKeys()),
            wheel);
        // The tolerance is far below the shifted step of 0.0015, so a wheel that moved nothing
        // would fail.
        EXPECT_NEAR(plainValue("Mix") - 0.5f, shifted ? 0.0015f : 0.015f, 1e-4);
        EXPECT_TRUE(window.valueBubble.isVisible()) << "the wheel shows the value too";
        EXPECT_EQ(window.valueBubble.getTarget(), &knob);
        // No button release ends a wheel move, so the bubble goes by time; the extra 300 ms leaves
        // room for a slow machine.
        pumpMessages(ValueBubble::lingerMs + 300);
        EXPECT_FALSE(window.valueBubble.isVisible()) << "and hides it when the wheel stops";
    }
}

TEST_F(EditorControls, ARightClickOrCtrlClickTakesATypedValue)
{
    auto& editor = openEditor();
    // A JUCE component can hold keyboard focus only while it is showing on the desktop, so this
    // test gives the editor a real window.
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpMessages();
    auto window = canvas();
    struct Case
    {
        Knob* knob;
        const char* typed;
        float start;
        float expected; // the start value again when refused
        bool refused;
    };
    // Typed numbers use the units the knob shows: 40 in Mix is 40%. Values outside the range go to
    // the nearest end, so 9 in Time becomes its 8 sec setting, index 6, and -5 in Mix becomes 0. A
    // refused text repeats the start value as the expected one.
    const Case cases[] = {
        {&window.mixSlider, "22%", 0.5f, 0.22f, false},
        {&window.mixSlider, "40", 0.5f, 0.40f, false},
        {&window.mixSlider, "250%", 0.5f, 1.0f, false},
        {&window.mixSlider, "-5", 0.5f, 0.0f, false},
        {&window.mixSlider, "12 apples", 0.5f, 0.5f, true},
        {&window.mixSlider, "abc", 0.5f, 0.5f, true},
        {&window.lowpassSlider, "Off", 1000.0f, 20000.0f, false},
        {&window.lowpassSlider, "2.5kHz", 1000.0f, 2500.0f, false},
        {&window.inputGainSlider, "-3.5 dB", 0.0f, -3.5f, false},
        {&window.preDelaySlider, "12.5ms", 2.8f, 12.5f, false},
        {&window.timeSlider, "9", 2.0f, 6.0f, false},
        // Time takes seconds (the nearest decay time), Plate a plate's name; indices are neither.
        {&window.timeSlider, "2", 2.0f, 1.0f, false},
        {&window.timeSlider, "2.5 sec", 0.0f, 2.0f, false},
        {&window.timeSlider, "3s", 2.0f, 3.0f, false},
        {&window.timeSlider, "long", 2.0f, 2.0f, true},
        {&window.plateSlider, "Drum", 2.0f, 1.0f, false},
        {&window.plateSlider, "open large", 2.0f, 3.0f, false},
        {&window.plateSlider, "1", 2.0f, 2.0f, true},
    };
    const auto rightButton = juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier);
    const auto ctrlClick =
        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier);
    int n = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.knob->getComponentID() + " typed " + c.typed);
        setPlain(c.knob->getComponentID(), c.start);
        const auto centre = c.knob->getLocalBounds().getCentre().toFloat();
        // Cases take turns, the even ones opening the field with the right button and the odd ones
        // with ctrl-click, so inserting a case swaps the gesture for those after it.
        const auto modifiers = (n++ % 2 == 0) ? rightButton : ctrlClick;
        c.knob->mouseDown(mouseEventAt(*c.knob, centre, 1, modifiers));
        c.knob->mouseUp(mouseEventAt(*c.knob, centre, 1, modifiers));
        auto& entry = window.valueEntry;
        ASSERT_TRUE(entry.isVisible());
        EXPECT_EQ(entry.getKnob(), c.knob);
        EXPECT_EQ(entry.getBounds().getCentre(), c.knob->getBounds().getCentre());
        EXPECT_FLOAT_EQ(plainValue(c.knob->getComponentID()), c.start) << "a right-click moves nothing";
        // The current text comes up selected, so the text inserted next replaces it instead of
        // being joined to it.
        EXPECT_EQ(entry.getHighlightedText(), c.knob->getTextFromValue(c.knob->getValue()));

        entry.insertTextAtCaret(c.typed);
        pumpMessages();
        entry.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        pumpMessages();
        // Relative for large values and at least 0.001: 20000 Hz may be off by 20, Mix at 0.22 by
        // 0.001. std::max also keeps the tolerance positive when -3.5 dB is expected.
        EXPECT_NEAR(plainValue(c.knob->getComponentID()), c.expected, 1e-3f * std::max(1.0f, c.expected));
        EXPECT_EQ(entry.isVisible(), c.refused) << "a refused text stays for correcting";
        EXPECT_EQ(entry.showsRefusal(), c.refused);
        // The cases share one entry field, and a refused text keeps it open, so it is closed
        // before the next knob opens it.
        entry.close();
        pumpMessages();
    }

    // Escape leaves the value alone.
    setPlain("Mix", 0.5f);
    window.mixSlider.mouseDown(mouseEventAt(window.mixSlider, {80.0f, 80.0f}, 1, rightButton));
    // 10 is a valid text for Mix, so if Escape accepted it the parameter would move to 0.1.
    window.valueEntry.insertTextAtCaret("10");
    window.valueEntry.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    pumpMessages();
    EXPECT_FALSE(window.valueEntry.isVisible());
    EXPECT_FLOAT_EQ(plainValue("Mix"), 0.5f);
}

TEST_F(EditorControls, IconButtonsScaleOneIconWithHoverAndPressOpacities)
{
    openEditor();
    auto window = canvas();
    struct Case
    {
        juce::ImageButton* button;
        const char* name;
    };
    for (const auto& c :
         {Case{&window.saveIconButton, "Save"}, Case{&window.deleteIconButton, "Delete"},
          Case{&window.previousPresetButton, "Left"}, Case{&window.nextPresetButton, "Right"}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->getName(), c.name);
        EXPECT_EQ(c.button->getNormalImage().getBounds(), juce::Rectangle<int>(0, 0, 40, 40));
        // Asked at the corner, where an icon may be transparent: a JUCE ImageButton can be set to
        // ignore clicks on see-through pixels, and these buttons must take them.
        EXPECT_EQ(c.button->getComponentAt(0, 0), c.button) << "the whole rectangle is clickable";
    }
    // Hovered and pressed states draw the same icon lit up, never fainter as an unavailable one is.
    auto& button = window.saveIconButton;
    const auto normal = render(button);
    button.setState(juce::Button::buttonOver);
    const auto over = render(button);
    button.setState(juce::Button::buttonDown);
    const auto down = render(button);
    button.setState(juce::Button::buttonNormal);
    int opaqueX = -1, opaqueY = -1;
    // Finds the first fully opaque pixel, row by row. The break leaves one row and the condition
    // on opaqueX ends the outer loop. At such a pixel a change in brightness comes from the icon's
    // own colour, not from a background showing through.
    for (int y = 0; y < normal.getHeight() && opaqueX < 0; ++y)
        for (int x = 0; x < normal.getWidth(); ++x)
            if (normal.getPixelAt(x, y).getAlpha() == 255)
            {
                opaqueX = x;
                opaqueY = y;
                break;
            }
    // Fatal, since the lines below read the pixel at these coordinates and -1 lies outside the
    // image.
    ASSERT_GE(opaqueX, 0) << "the save icon has opaque pixels";
    const auto brightness = [&](const juce::Image& image)
    { return image.getPixelAt(opaqueX, opaqueY).getPerceivedBrightness(); };
    EXPECT_EQ(over.getPixelAt(opaqueX, opaqueY).getAlpha(), 255);
    EXPECT_EQ(down.getPixelAt(opaqueX, opaqueY).getAlpha(), 255);
    EXPECT_GT(brightness(over), brightness(normal) + 0.1f);
    EXPECT_GT(brightness(down), brightness(over));
}

TEST_F(EditorControls, ControlParameterIndexNamesOnlyTheKnobs)
{
    auto& editor = openEditor();
    auto window = canvas();
    struct Case
    {
        juce::Component* component;
        int index;
    };
    // The index is the parameter's place in the processor's list, counted from 0. Bypass at 0 and
    // Modulate at 10 belong to buttons and are therefore missing here; -1 means that the component
    // stands for no parameter.
    const Case cases[] = {{&window.inputGainSlider, 1},
                          {&window.outputGainSlider, 2},
                          {&window.timeSlider, 3},
                          {&window.mixSlider, 4},
                          {&window.plateSlider, 5},
                          {&window.widthSlider, 6},
                          {&window.preDelaySlider, 7},
                          {&window.lowpassSlider, 8},
                          {&window.highpassSlider, 9},
                          {&window.driveSlider, 11},
                          {&window.bypassButton, -1},
                          {&window.modulateButton, -1},
                          {&window.presetSelector, -1},
                          {&window.inputMeter, -1},
                          {&window.saveIconButton, -1},
                          {&mainWindow(), -1},
                          {&editor, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(editor.getControlParameterIndex(*c.component), c.index) << c.component->getComponentID();

    // A bare component that carries the ID of a real parameter, to show that a matching ID is not
    // sufficient.
    juce::Component impostor;
    impostor.setComponentID("Bypass");
    EXPECT_EQ(editor.getControlParameterIndex(impostor), -1) << "buttons report no parameter even by ID";
}
