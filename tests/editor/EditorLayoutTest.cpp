// The window shell and the canvas: child rectangles and stacking, the remembered width, the size
// limits, the canvas scale and the host's display scale.
#include <algorithm>

#include "CanvasLayout.h"
#include "editor/EditorTestSupport.h"

namespace
{
// Pins down where the editor puts things and how it resizes, with CanvasLayout as the source of
// the expected rectangles. childrenInStackingOrder pairs the live components of the opened canvas
// with those rectangles, and the first tests walk that list for position, overlap and visibility.
// The later tests size the editor as a host, a stored setting or a dragged corner would, then
// compare the scaled canvas with the ratio 1.7937132 and the width limits 664 and 1527. Child
// bounds are in canvas pixels, which scaling leaves alone; canvasToEditor converts a canvas point
// to editor pixels. An editor must be open before canvas() or mainWindow() is used.
struct ExpectedChild
{
    const char* name;
    juce::Component* component;
    juce::Rectangle<int> bounds;
};

// The order of the entries is itself an expectation: entry i must be child i, from the rearmost to
// the frontmost. A component added to the canvas needs an entry at its stacking position. The
// pointers refer to the open editor's components, so the list must not be used after that editor
// is closed.
std::vector<ExpectedChild> childrenInStackingOrder(const MainWindowParts& w)
{
    // The bubble and the entry field expect empty rectangles because they have no place until they
    // are shown. The menu area starts 24 pixels above the selector's bottom and is 24 taller than
    // the space below it, so it ends exactly at the canvas's bottom edge.
    return {
        {"bypassButton", &w.bypassButton, CanvasLayout::bypassButton},
        {"deleteIconButton", &w.deleteIconButton, CanvasLayout::deleteIconButton},
        {"modulateButton", &w.modulateButton, CanvasLayout::modulateButton},
        {"saveIconButton", &w.saveIconButton, CanvasLayout::saveIconButton},
        {"plateSlider", &w.plateSlider, CanvasLayout::plateSlider},
        {"widthSlider", &w.widthSlider, CanvasLayout::widthSlider},
        {"versionLabel", &w.versionLabel, CanvasLayout::versionLabel},
        {"versionToggle", &w.versionToggle, CanvasLayout::versionToggle},
        {"previousPresetButton", &w.previousPresetButton, CanvasLayout::previousPresetButton},
        {"nextPresetButton", &w.nextPresetButton, CanvasLayout::nextPresetButton},
        {"inputGainSlider", &w.inputGainSlider, CanvasLayout::inputGainSlider},
        {"outputGainSlider", &w.outputGainSlider, CanvasLayout::outputGainSlider},
        {"inputMeter", &w.inputMeter, CanvasLayout::inputMeter},
        {"outputMeter", &w.outputMeter, CanvasLayout::outputMeter},
        {"presetSelector", &w.presetSelector, CanvasLayout::presetSelector},
        {"presetMessage", &w.presetMessage, CanvasLayout::presetMessage},
        {"inputClip", &w.inputClip, CanvasLayout::inputClip},
        {"outputClip", &w.outputClip, CanvasLayout::outputClip},
        {"mixSlider", &w.mixSlider, CanvasLayout::mixSlider},
        {"timeSlider", &w.timeSlider, CanvasLayout::timeSlider},
        {"preDelaySlider", &w.preDelaySlider, CanvasLayout::preDelaySlider},
        {"driveSlider", &w.driveSlider, CanvasLayout::driveSlider},
        {"highpassSlider", &w.highpassSlider, CanvasLayout::highpassSlider},
        {"lowpassSlider", &w.lowpassSlider, CanvasLayout::lowpassSlider},
        {"presetMenuArea",
         &w.presetMenuArea,
         // At the design size the menu's border is 22 canvas pixels; 2 rows of the selector lie inside.
         {0, CanvasLayout::presetSelector.getBottom() - 24, CanvasLayout::width,
          CanvasLayout::height - CanvasLayout::presetSelector.getBottom() + 24}},
        {"valueBubble", &w.valueBubble, {}},
        {"valueEntry", &w.valueEntry, {}},
        {"saveWindow", &w.saveWindow, {0, 0, CanvasLayout::width, CanvasLayout::height}},
        {"deleteWindow", &w.deleteWindow, {0, 0, CanvasLayout::width, CanvasLayout::height}},
    };
}

// What lies over the controls only at times: the dialogs, the value bubble and field, and the area
// the preset menu opens in (which takes no clicks itself).
bool isOverlay(const MainWindowParts& w, const juce::Component* c)
{
    // Matches by address, so it holds only for components of the same open editor that `w` was
    // taken from.
    return c == &w.saveWindow || c == &w.deleteWindow || c == &w.valueBubble || c == &w.valueEntry ||
           c == &w.presetMenuArea;
}

// Has to run before the editor opens, since the remembered width is applied on opening.
void storeWidth(int width)
{
    EditorSettings settings;
    settings.setWidth(width);
}

// How many pixels of `part` differ by more than `tolerance` levels from `whole` at `offset`.
int pixelsApart(const juce::Image& whole, juce::Point<int> offset, const juce::Image& part, int tolerance)
{
    int apart = 0;
    for (int y = 0; y < part.getHeight(); ++y)
        for (int x = 0; x < part.getWidth(); ++x)
        {
            // `part` is laid over `whole` with its top left corner at `offset`; coordinates in
            // `part` are shifted by that amount to find the matching pixel.
            const auto a = whole.getPixelAt(offset.x + x, offset.y + y);
            const auto b = part.getPixelAt(x, y);
            // The largest difference of the three colour channels counts, not their sum, and alpha
            // is left out. For (10, 20, 30) against (11, 20, 27) it is 3, so the pixel is apart at
            // tolerance 1 but not at tolerance 3.
            const int difference =
                std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                          std::abs(a.getBlue() - b.getBlue())});
            apart += difference > tolerance ? 1 : 0;
        }
    return apart;
}

// Scales by width alone and adds no offset, so it is right only while the canvas starts at the
// editor's top left corner, as it does at sizes of the design's own shape. In an editor half as
// wide as the canvas, (200, 100) becomes (100, 50).
juce::Point<int> canvasToEditor(const AudioPluginAudioProcessorEditor& editor, juce::Point<int> canvasPoint)
{
    const float scale = (float)editor.getWidth() / (float)MainWindow::canvasWidth;
    return (canvasPoint.toFloat() * scale).roundToInt();
}
} // namespace

using EditorLayout = EditorFixture;

TEST_F(EditorLayout, EveryChildSitsAtItsRectangleInStackingOrder)
{
    openEditor();
    auto window = canvas();
    const auto expected = childrenInStackingOrder(window);
    // Stops the test on a mismatch, so the loop below never asks for a child that is not there,
    // and a child missing from the expected list is noticed.
    ASSERT_EQ(mainWindow().getNumChildComponents(), (int)expected.size());
    for (int i = 0; i < (int)expected.size(); ++i)
    {
        SCOPED_TRACE(expected[(size_t)i].name);
        EXPECT_EQ(mainWindow().getChildComponent(i), expected[(size_t)i].component)
            << "stacking position " << i;
        EXPECT_EQ(expected[(size_t)i].component->getBounds(), expected[(size_t)i].bounds);
    }
}

TEST_F(EditorLayout, ControlsLieOnTheCanvasAndOnlyTheVersionHotSpotCoversAnother)
{
    openEditor();
    auto window = canvas();
    const juce::Rectangle<int> canvasArea{0, 0, CanvasLayout::width, CanvasLayout::height};
    std::vector<ExpectedChild> controls;
    for (const auto& child : childrenInStackingOrder(window))
        if (!isOverlay(window, child.component))
            controls.push_back(child);
    // Compares each pair once by starting `b` after `a`: the 24 controls left after the overlays
    // are removed make 276 pairs.
    for (size_t a = 0; a < controls.size(); ++a)
    {
        SCOPED_TRACE(controls[a].name);
        const auto bounds = controls[a].component->getBounds();
        EXPECT_FALSE(bounds.isEmpty());
        EXPECT_TRUE(canvasArea.contains(bounds)) << bounds.toString();
        for (size_t b = a + 1; b < controls.size(); ++b)
        {
            // The invisible hot spot over the logo reaches under the label it shows.
            const bool versionPair = (controls[a].component == &window.versionLabel &&
                                      controls[b].component == &window.versionToggle) ||
                                     (controls[a].component == &window.versionToggle &&
                                      controls[b].component == &window.versionLabel);
            // An equality rather than a plain "does not intersect": the label and its hot spot are
            // required to overlap, and every other pair is required not to.
            EXPECT_EQ(bounds.intersects(controls[b].component->getBounds()), versionPair) << controls[b].name;
        }
    }
}

TEST_F(EditorLayout, OnlyTheVersionLabelAndTheDialogsStartHidden)
{
    openEditor();
    auto window = canvas();
    for (const auto& child : childrenInStackingOrder(window))
    {
        SCOPED_TRACE(child.name);
        // The menu area is an overlay but counts as visible from the start; it can stay so because
        // it takes no clicks itself.
        const bool startsHidden =
            child.component == &window.versionLabel ||
            (isOverlay(window, child.component) && child.component != &window.presetMenuArea);
        EXPECT_EQ(child.component->isVisible(), !startsHidden);
    }
    // Fully transparent yet visible: a hidden component would get no mouse clicks, while one with
    // alpha 0 still does.
    EXPECT_EQ(window.versionToggle.getAlpha(), 0.0f);
}

TEST_F(EditorLayout, CanvasFillsTheEditorAtTheDesignSize)
{
    auto& editor = openEditor();
    // getBounds leaves out the component's own transform, so this is the unscaled canvas;
    // getLocalArea below applies the transform and gives the size seen in the editor.
    EXPECT_EQ(editor.getMainWindow().getBounds(),
              juce::Rectangle<int>(0, 0, CanvasLayout::width, CanvasLayout::height));
    const auto covered =
        editor.getLocalArea(&editor.getMainWindow(), editor.getMainWindow().getLocalBounds());
    // A pixel of slack is needed because the editor's height is cut to a whole number: 1018 /
    // 1.7937132 is about 567.5, and the editor is 567 high.
    EXPECT_NEAR(covered.getWidth(), editor.getWidth(), 1);
    EXPECT_NEAR(covered.getHeight(), editor.getHeight(), 1);
}

TEST_F(EditorLayout, OpensAt1018By567WithoutASettingsFile)
{
    // A stored width would replace the default one, so the test means nothing if a settings file
    // is already there.
    ASSERT_FALSE(settingsFile().exists());
    auto& editor = openEditor();
    EXPECT_EQ(editor.getWidth(), 1018);
    EXPECT_EQ(editor.getHeight(), 567);
}

TEST_F(EditorLayout, ClosingStoresTheWidthAndReopeningRestoresIt)
{
    openEditor().setSize(800, 446);
    closeEditor();
    ASSERT_TRUE(settingsFile().existsAsFile());
    const auto xml = juce::parseXML(settingsFile());
    ASSERT_NE(xml, nullptr);
    auto* value = xml->getChildByAttribute("name", "width");
    ASSERT_NE(value, nullptr);
    // The width is stored as a decimal number, so the text carries ".0" although 800 is a whole
    // width.
    EXPECT_EQ(value->getStringAttribute("val"), "800.0");

    auto& reopened = openEditor();
    EXPECT_EQ(reopened.getWidth(), 800);
    EXPECT_EQ(reopened.getHeight(), (int)(800.0f / 1.7937132f));
}

TEST_F(EditorLayout, RememberedWidthsOutsideTheLimitsAreBroughtIntoRange)
{
    struct Case
    {
        int stored, width;
    };
    // The outer two cases lie beyond the limits and are pulled to the nearest one; the inner two
    // are the limits themselves and must pass unchanged.
    for (const auto& c : {Case{200, 664}, Case{664, 664}, Case{1527, 1527}, Case{4000, 1527}})
    {
        SCOPED_TRACE(c.stored);
        storeWidth(c.stored);
        auto& editor = openEditor();
        EXPECT_EQ(editor.getWidth(), c.width);
        EXPECT_NEAR(editor.getHeight(), c.width / 1.7937132, 1.0);
        // Each case needs a newly opened editor to read its stored width. Closing stores a width
        // too, which the next storeWidth replaces.
        closeEditor();
    }
}

TEST_F(EditorLayout, HostSizesAreTakenWithTheCanvasCentredInsideAndTheLimitsPublished)
{
    auto& editor = openEditor();
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE(constrainer, nullptr);
    EXPECT_EQ(constrainer->getMinimumWidth(), 664);
    // The height limits follow from the width limits, cut to whole pixels: 664 / 1.7937132 is
    // about 370.2, and 1527 / 1.7937132 is about 851.3.
    EXPECT_EQ(constrainer->getMinimumHeight(), 370);
    EXPECT_EQ(constrainer->getMaximumWidth(), 1527);
    EXPECT_EQ(constrainer->getMaximumHeight(), 851);
    // The float is widened to double on purpose: the double literal 1.7937132 is a slightly
    // different number and could fail this close comparison.
    EXPECT_DOUBLE_EQ(constrainer->getFixedAspectRatio(), (double)1.7937132f);
    EXPECT_TRUE(editor.isResizable());

    // A host's window of any shape: the editor takes it (no smaller than the minimum); the canvas
    // is the widest that fits (its height counted in whole pixels as the editor sizes itself, so
    // 1078 at 600 high), within the limits, centred.
    struct Case
    {
        int width, height;
        int editorWidth, editorHeight;
        // At 370 high the canvas is 665 wide, not 664: 665 / 1.7937132 is about 370.7 and is cut
        // to 370, while 666 gives 371. The 300 by 100 case stays at 664 because there the editor's
        // width is what limits it.
        float canvasWidth;
    } cases[] = {{1600, 600, 1600, 600, 1078.0f},   {800, 900, 800, 900, 800.0f},
                 {3000, 200, 3000, 370, 665.0f},    {300, 100, 664, 370, 664.0f},
                 {2400, 1400, 2400, 1400, 1527.0f}, {1018, 567, 1018, 567, 1018.0f},
                 {800, 446, 800, 446, 800.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + "x" + juce::String(c.height));
        // Goes through the constrainer, unlike setSize. The minimum is enforced on the editor, but
        // the maximum is not: 3000 stays 3000 wide, and 1527 limits just the canvas inside.
        editor.setBoundsConstrained({0, 0, c.width, c.height});
        EXPECT_EQ(editor.getWidth(), c.editorWidth);
        EXPECT_EQ(editor.getHeight(), c.editorHeight);
        // Taken in floats so that the scaled canvas keeps its fractions; whole pixels would be too
        // coarse for the tolerances below.
        const auto shown =
            editor.getLocalArea(&editor.getMainWindow(), editor.getMainWindow().getLocalBounds().toFloat());
        EXPECT_NEAR(shown.getWidth(), c.canvasWidth, 0.01f);
        EXPECT_NEAR(shown.getWidth() / shown.getHeight(), 1.7937132f, 0.001f);
        EXPECT_NEAR(shown.getCentreX(), c.editorWidth / 2.0f, 0.5f);
        EXPECT_NEAR(shown.getCentreY(), c.editorHeight / 2.0f, 0.5f);
        // canvasArea() must report the same place as the transform actually puts the canvas; the
        // painting test below relies on it to tell canvas from surround.
        EXPECT_NEAR(editor.canvasArea().getX(), shown.getX(), 0.01f);
        EXPECT_NEAR(editor.canvasArea().getWidth(), shown.getWidth(), 0.01f);
    }
}

TEST_F(EditorLayout, AWindowOfAnotherShapeIsPaintedEverywhereWithTheCanvasCentred)
{
    auto& editor = openEditor();
    // The corner's grip sits at the window's corner, over the canvas or beside it; it is drawn by
    // the framework, not part of what is compared here.
    editor.setResizable(false, false);
    struct Case
    {
        // The first window leaves room at the sides, (1600 - 1078) / 2 = 261 pixels each, and the
        // other two leave it above and below.
        int width, height;
    } cases[] = {{1600, 600}, {800, 900}, {1527, 1100}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.width) + "x" + juce::String(c.height));
        editor.setBoundsConstrained({0, 0, c.width, c.height});
        const auto shown = render(editor);
        const auto canvas = editor.canvasArea().getSmallestIntegerContainer();
        ASSERT_TRUE(canvas.getX() > 0 || canvas.getY() > 0) << "the case must leave room around the canvas";

        // The same canvas at its own shape, drawn alone, is the middle of the off-shape window
        // (within a level of rounding in the framework's glyph and image placement; a canvas one
        // pixel off differs by more than 24 levels in over 13000 pixels).
        editor.setSize(canvas.getWidth(), (int)((float)canvas.getWidth() / 1.7937132f));
        // The picture and the canvas position of the off-shape window had to be taken before this
        // resize, which moves the canvas to the editor's corner.
        const auto alone = render(editor);
        EXPECT_EQ(pixelsApart(shown, canvas.getPosition(), alone, 1), 0);

        // Everything else is the panel's colour: opaque, and near the artwork's own edge colour.
        const auto edge = alone.getPixelAt(alone.getWidth() / 2, 8);
        int unpainted = 0, offColour = 0;
        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
            {
                const auto pixel = shown.getPixelAt(x, y);
                // Opacity is required over the whole window, canvas included, whereas the colour
                // check below covers the surround alone and compares brightness, not hue.
                unpainted += pixel.getAlpha() != 255 ? 1 : 0;
                if (!canvas.contains(x, y))
                    offColour += std::abs(pixel.getBrightness() - edge.getBrightness()) > 0.08f ? 1 : 0;
            }
        EXPECT_EQ(unpainted, 0);
        EXPECT_EQ(offColour, 0);
    }
}

TEST_F(EditorLayout, TheCornerDraggedKeepsTheAspectRatioWithinTheLimits)
{
    auto& editor = openEditor();
    // The drag goes through the native window's peer, which exists only once the editor is on the
    // desktop.
    editor.addToDesktop(0);
    editor.setVisible(true);
    pumpMessages();
    auto* peer = editor.getPeer();
    ASSERT_NE(peer, nullptr);
    ASSERT_NE(editor.resizableCorner, nullptr);

    // Dragged through the window's own mouse events, as a user drags it; the corner's
    // position moves with the editor, so each drag starts where the corner now is.
    struct Case
    {
        // The drags build on one another, each starting from the size the last one left. From 1018
        // by 567 the first asks for 1418 by 607, where the height is what holds the editor back;
        // the last two push towards the maximum and the minimum.
        float dx, dy;
    } drags[] = {{400.0f, 40.0f}, {-300.0f, 100.0f}, {2000.0f, 2000.0f}, {-2000.0f, -2000.0f}};
    juce::int64 time = juce::Time::currentTimeMillis();
    for (const auto& drag : drags)
    {
        SCOPED_TRACE(juce::String(drag.dx) + ", " + juce::String(drag.dy));
        const auto before = editor.getBounds();
        const auto start = editor.resizableCorner->getBounds().getCentre().toFloat();
        // Positions are relative to the editor, which is the peer's own component. The time grows
        // with each event so that they arrive as a sequence and not all at one moment.
        const auto send = [&](juce::Point<float> at, juce::ModifierKeys buttons)
        {
            peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, buttons,
                                   juce::MouseInputSource::defaultPressure, 0.0f, ++time);
        };
        const auto left = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier);
        // A full gesture: arrive without a button, press, drag halfway, drag to the end, release.
        // The release ends this drag before the next one begins.
        send(start, {});
        send(start, left);
        send(start + juce::Point<float>(drag.dx, drag.dy) * 0.5f, left);
        send(start + juce::Point<float>(drag.dx, drag.dy), left);
        send(start + juce::Point<float>(drag.dx, drag.dy), {});
        EXPECT_NE(editor.getBounds(), before);
        EXPECT_GE(editor.getWidth(), AudioPluginAudioProcessorEditor::minimumWidth);
        EXPECT_LE(editor.getWidth(), AudioPluginAudioProcessorEditor::maximumWidth);
        EXPECT_EQ(editor.getHeight(), (int)((float)editor.getWidth() / 1.7937132f));
        // Fitted inside the area dragged to, unless the limits forbid it.
        EXPECT_TRUE(editor.getWidth() <= before.getWidth() + (int)drag.dx ||
                    editor.getWidth() == AudioPluginAudioProcessorEditor::minimumWidth);
        // The last drag shows why the minimum is excepted: 2000 pixels less than any allowed size
        // is negative, so the editor cannot fit the area dragged to.
        EXPECT_TRUE(editor.getHeight() <= before.getHeight() + (int)drag.dy ||
                    editor.getWidth() == AudioPluginAudioProcessorEditor::minimumWidth);
    }
}

TEST_F(EditorLayout, CanvasScalesWithTheWindowAndClicksLandOnTheSameControls)
{
    auto& editor = openEditor();
    // getComponentAt finds nothing in an invisible component, so the hit checks need the editor
    // visible.
    editor.setVisible(true);
    auto window = canvas();
    for (int width : {664, 1018, 1527})
    {
        SCOPED_TRACE(width);
        // Keeping the design's shape leaves no margin around the canvas, which canvasToEditor
        // depends on.
        editor.setSize(width, (int)((float)width / 1.7937132f));
        const auto transform = mainWindow().getTransform();
        // mat00 is the horizontal scale and mat11 the vertical one; both must equal the width
        // ratio, or the artwork would be stretched.
        EXPECT_FLOAT_EQ(transform.mat00, (float)width / (float)CanvasLayout::width);
        EXPECT_FLOAT_EQ(transform.mat11, (float)width / (float)CanvasLayout::width);
        EXPECT_EQ(mainWindow().getBounds(),
                  juce::Rectangle<int>(0, 0, CanvasLayout::width, CanvasLayout::height));

        for (auto* control : std::initializer_list<juce::Component*>{
                 &window.mixSlider, &window.driveSlider, &window.presetSelector, &window.bypassButton,
                 &window.nextPresetButton, &window.versionToggle})
        {
            const auto hit = editor.getComponentAt(canvasToEditor(editor, control->getBounds().getCentre()));
            // The deepest component under the point is returned, which may be a part inside the
            // control, such as a combo box's text label, so a descendant counts as a hit.
            EXPECT_TRUE(hit == control || (hit != nullptr && control->isParentOf(hit)))
                << control->getName() << " " << control->getComponentID() << " hit "
                << (hit != nullptr ? typeid(*hit).name() : "nothing");
        }
    }
}

TEST_F(EditorLayout, HostDisplayScaleEnlargesTheWholeCanvas)
{
    auto& editor = openEditor();
    const auto logical = editor.getBounds();
    editor.setScaleFactor(2.0f);
    // The host sizes its window from the editor's transformed bounds: twice the size, whole canvas.
    EXPECT_EQ(editor.getBounds(), logical);
    // getBoundsInParent includes the editor's transform while getBounds does not, so the first
    // doubles and the second stays as it was.
    EXPECT_EQ(editor.getBoundsInParent().getWidth(), logical.getWidth() * 2);
    EXPECT_EQ(editor.getBoundsInParent().getHeight(), logical.getHeight() * 2);
    const auto covered =
        editor.getLocalArea(&editor.getMainWindow(), editor.getMainWindow().getLocalBounds());
    EXPECT_NEAR(covered.getRight(), editor.getWidth(), 1);
    EXPECT_NEAR(covered.getBottom(), editor.getHeight(), 1);

    // Zero, negative and NaN factors are ignored and the earlier factor of 2 stays in force,
    // rather than falling back to 1.
    for (float nonsense : {0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()})
    {
        editor.setScaleFactor(nonsense);
        EXPECT_EQ(editor.getBoundsInParent().getWidth(), logical.getWidth() * 2);
    }
}

TEST_F(EditorLayout, VersionHotSpotShowsAndHidesTheVersion)
{
    openEditor();
    auto window = canvas();
    EXPECT_EQ(window.versionLabel.getText(), "v1.0.3");
    EXPECT_EQ(window.versionLabel.getName(), "Version Number");
    EXPECT_FALSE(window.versionLabel.isVisible());
    // triggerClick posts the click as a message instead of acting at once, so messages must be
    // pumped before the label is checked.
    window.versionToggle.triggerClick();
    pumpMessages();
    EXPECT_TRUE(window.versionLabel.isVisible());
    window.versionToggle.triggerClick();
    pumpMessages();
    EXPECT_FALSE(window.versionLabel.isVisible());
}
