// The film-strip knobs, the state buttons and the icon buttons: which frame a value shows, how
// the controls follow their parameters and the mouse, and which ones report a parameter to hosts.
#include <thread>

#include "editor/EditorTestSupport.h"
#include "resources/BinaryData.h"

namespace
{
// A strip whose frames are solid, distinct colours, so a rendered pixel names the frame drawn.
juce::Image colouredStrip(int width, int frameHeight, int frames)
{
    juce::Image strip(juce::Image::ARGB, width, frameHeight * frames, true);
    juce::Graphics g(strip);
    for (int f = 0; f < frames; ++f)
    {
        g.setColour(juce::Colour((juce::uint8)(10 + f), (juce::uint8)(200 - f), (juce::uint8)(f * 3),
                                 (juce::uint8)255));
        g.fillRect(0, f * frameHeight, width, frameHeight);
    }
    return strip;
}

int frameShownIn(const juce::Image& rendered, const juce::Image& strip, int frameHeight)
{
    const auto pixel = rendered.getPixelAt(rendered.getWidth() / 2, rendered.getHeight() / 2);
    for (int f = 0; f < strip.getHeight() / frameHeight; ++f)
        if (strip.getPixelAt(strip.getWidth() / 2, f * frameHeight + frameHeight / 2) == pixel)
            return f;
    return -1;
}

template <int N> int frameDrawnAt(Style<N, 1, 0, 0>& style, int width, int frameHeight, float proportion)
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
    const Case cases[] = {
        {"input/output 147", &Style<147, 1, 0, 0>::frameForProportion, 73, 146},
        {"mix and small 129", &Style<129, 1, 0, 0>::frameForProportion, 64, 128},
        {"drive 128", &Style<128, 1, 0, 0>::frameForProportion, 63, 127},
        {"time 7", &Style<7, 1, 0, 0>::frameForProportion, 3, 6},
        {"plate 5", &Style<5, 1, 0, 0>::frameForProportion, 2, 4},
        {"preset selector 1", &Style<1, 1, 0, 0>::frameForProportion, 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.strip);
        EXPECT_EQ(c.frameFor(0.0f), 0);
        EXPECT_EQ(c.frameFor(0.5f), c.atHalf);
        EXPECT_EQ(c.frameFor(1.0f), c.last);
    }
    for (int step = 0; step <= 6; ++step)
        EXPECT_EQ((Style<7, 1, 0, 0>::frameForProportion((float)step / 6.0f)), step) << "time step " << step;
}

TEST(EditorControlsFrames, FivePlateStripDrawsFrameTwoAt074AndThreeAt075)
{
    Style<5, 1, 0, 0> style(colouredStrip(200, 205, 5));
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.74f)), 2);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.75f)), 3);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 0.0f)), 0);
    EXPECT_EQ((frameDrawnAt<5>(style, 200, 205, 1.0f)), 4);
}

TEST(EditorControlsFrames, SingleFrameStyleDrawsTheWholeImageForAnyProportion)
{
    Style<1, 1, 0, 0> style(colouredStrip(30, 20, 1));
    for (float p : {0.0f, 0.3f, 1.0f})
        EXPECT_EQ((frameDrawnAt<1>(style, 30, 20, p)), 0) << p;
}

TEST(EditorControlsFrames, MissingImageDrawsNothing)
{
    Style<5, 1, 0, 0> style{juce::Image()};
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
        juce::Slider MainWindow::*slider;
        const char* data;
        int size;
        int frames;
    };
    const Case cases[] = {
        {"Mix", &MainWindow::mixSlider, BinaryData::mix_png, BinaryData::mix_pngSize, 129},
        {"Drive", &MainWindow::driveSlider, BinaryData::drive_png, BinaryData::drive_pngSize, 128},
        {"Input Gain", &MainWindow::inputGainSlider, BinaryData::input_output_slider_png,
         BinaryData::input_output_slider_pngSize, 147},
        {"Width", &MainWindow::widthSlider, BinaryData::small_png, BinaryData::small_pngSize, 129},
        {"Time", &MainWindow::timeSlider, BinaryData::time_png, BinaryData::time_pngSize, 7},
        {"Plate", &MainWindow::plateSlider, BinaryData::plate_png, BinaryData::plate_pngSize, 5},
    };
    auto& window = openEditor().getMainWindow();
    for (const auto& c : cases)
        for (float normalised : {0.0f, 0.5f, 1.0f})
        {
            SCOPED_TRACE(juce::String(c.id) + " at " + juce::String(normalised));
            parameter(c.id).setValueNotifyingHost(normalised);
            auto& slider = window.*(c.slider);
            const auto strip = image(c.data, c.size);
            const int frameHeight = strip.getHeight() / c.frames;
            const int proportionFrame = (int)(normalised * (float)(c.frames - 1));
            ASSERT_EQ(slider.getWidth(), strip.getWidth());
            EXPECT_TRUE(samePixels(render(slider), slider.getLocalBounds(), strip,
                                   {0, proportionFrame * frameHeight, strip.getWidth(), frameHeight}));
        }
}

TEST_F(EditorControls, ButtonsAndTheirParametersFollowEachOther)
{
    auto& window = openEditor().getMainWindow();
    const auto strip = image(BinaryData::bypass_button_png, BinaryData::bypass_button_pngSize);
    const juce::Rectangle<int> drawnFrame{(154 - 129) / 2, (58 - 50) / 2, 129, 50};

    EXPECT_FALSE(window.bypassButton.getToggleState());
    EXPECT_TRUE(samePixels(render(window.bypassButton), drawnFrame, strip, {0, 0, 129, 50}));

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
    auto& window = openEditor().getMainWindow();
    std::thread host(
        [this]
        {
            parameter("Bypass").setValueNotifyingHost(1.0f);
            parameter("Mix").setValueNotifyingHost(0.75f);
        });
    host.join();
    pumpMessages(50);
    EXPECT_TRUE(window.bypassButton.getToggleState());
    EXPECT_NEAR(window.mixSlider.getValue(), 0.75, 1e-6);
}

TEST_F(EditorControls, StateButtonsDoNotChangeOnHover)
{
    auto& window = openEditor().getMainWindow();
    for (auto* button : {&window.bypassButton, &window.modulateButton})
    {
        EXPECT_TRUE(button->getClickingTogglesState());
        EXPECT_EQ(button->getNormalImage().getBounds(), juce::Rectangle<int>(0, 0, 129, 50));
        const auto normal = button->getNormalImage();
        const auto over = button->getOverImage();
        EXPECT_TRUE(samePixels(normal, normal.getBounds(), over, over.getBounds()));
    }
}

TEST_F(EditorControls, DoubleClickReturnsToTheDefault)
{
    auto& window = openEditor().getMainWindow();
    setPlain("Mix", 0.9f);
    setPlain("Time", 6.0f);
    for (auto* slider : {&window.mixSlider, &window.timeSlider})
        slider->mouseDoubleClick(mouseEventAt(*slider, slider->getLocalBounds().getCentre().toFloat(), 2));
    EXPECT_FLOAT_EQ(plainValue("Mix"), 0.3f);
    EXPECT_FLOAT_EQ(plainValue("Time"), 2.0f);
}

TEST_F(EditorControls, DraggingUpAQuarterOfAThousandCanvasPixelsSweepsTheWholeRange)
{
    auto& window = openEditor().getMainWindow();
    setPlain("Mix", 0.0f);
    auto& slider = window.mixSlider;
    const auto start = slider.getLocalBounds().getCentre().toFloat();
    slider.mouseDown(mouseEventAt(slider, start));
    slider.mouseDrag(mouseEventAt(slider, start.translated(0.0f, -125.0f)));
    EXPECT_NEAR(plainValue("Mix"), 0.5f, 1e-3);
    slider.mouseUp(mouseEventAt(slider, start.translated(0.0f, -125.0f)));
}

TEST_F(EditorControls, ValuePopupsAppearWhileDraggingOnlyOnTheEightKnobsThatHaveOne)
{
    auto& window = openEditor().getMainWindow();
    struct Case
    {
        juce::Slider* slider;
        bool hasPopup;
    };
    const Case cases[] = {{&window.mixSlider, true},        {&window.inputGainSlider, true},
                          {&window.outputGainSlider, true}, {&window.preDelaySlider, true},
                          {&window.driveSlider, true},      {&window.highpassSlider, true},
                          {&window.lowpassSlider, true},    {&window.widthSlider, true},
                          {&window.timeSlider, false},      {&window.plateSlider, false}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.slider->getComponentID());
        const auto centre = c.slider->getLocalBounds().getCentre().toFloat();
        c.slider->mouseDown(mouseEventAt(*c.slider, centre));
        auto* popup = c.slider->getCurrentPopupDisplay();
        EXPECT_EQ(popup != nullptr, c.hasPopup);
        if (popup != nullptr)
        {
            EXPECT_EQ(popup->getParentComponent(), &window) << "the bubble belongs on the scaled canvas";
        }
        c.slider->mouseUp(mouseEventAt(*c.slider, centre));
        EXPECT_EQ(c.slider->getCurrentPopupDisplay(), nullptr);
    }
}

TEST_F(EditorControls, IconButtonsScaleOneIconWithHoverAndPressOpacities)
{
    auto& window = openEditor().getMainWindow();
    struct Case
    {
        juce::ImageButton* button;
        const char* name;
    };
    for (const auto& c :
         {Case{&window.saveIconButton, "Save"}, Case{&window.deleteIconButton, "Load"},
          Case{&window.previousPresetButton, "Left"}, Case{&window.nextPresetButton, "Right"}})
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button->getName(), c.name);
        EXPECT_EQ(c.button->getNormalImage().getBounds(), juce::Rectangle<int>(0, 0, 40, 40));
        EXPECT_EQ(c.button->getComponentAt(0, 0), c.button) << "the whole rectangle is clickable";
    }
    // Hovered and pressed states draw the same icon more transparently.
    auto& button = window.saveIconButton;
    const auto normal = render(button);
    button.setState(juce::Button::buttonOver);
    const auto over = render(button);
    button.setState(juce::Button::buttonDown);
    const auto down = render(button);
    button.setState(juce::Button::buttonNormal);
    int opaqueX = -1, opaqueY = -1;
    for (int y = 0; y < normal.getHeight() && opaqueX < 0; ++y)
        for (int x = 0; x < normal.getWidth(); ++x)
            if (normal.getPixelAt(x, y).getAlpha() == 255)
            {
                opaqueX = x;
                opaqueY = y;
                break;
            }
    ASSERT_GE(opaqueX, 0) << "the save icon has opaque pixels";
    EXPECT_NEAR(over.getPixelAt(opaqueX, opaqueY).getAlpha(), 128, 2);
    EXPECT_NEAR(down.getPixelAt(opaqueX, opaqueY).getAlpha(), 64, 2);
}

TEST_F(EditorControls, ControlParameterIndexNamesOnlyTheKnobs)
{
    auto& editor = openEditor();
    auto& window = editor.getMainWindow();
    struct Case
    {
        juce::Component* component;
        int index;
    };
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
                          {&window, -1},
                          {&editor, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(editor.getControlParameterIndex(*c.component), c.index) << c.component->getComponentID();

    juce::Component impostor;
    impostor.setComponentID("Bypass");
    EXPECT_EQ(editor.getControlParameterIndex(impostor), -1) << "buttons report no parameter even by ID";
}
