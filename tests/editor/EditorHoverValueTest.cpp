// A knob's value on hover, the bubble clear of every knob's title, and the bubble's text the one
// the host shows for the parameter.
#include "BinaryData.h"
#include "CanvasLayout.h"
#include "KnobTitles.h"
#include "editor/EditorTestSupport.h"

namespace hover_value_tests
{
class EditorHoverValue : public EditorFixture
{
  protected:
    void SetUp() override
    {
        EditorFixture::SetUp();
        openEditorOnScreen().toFront(true);
        pumpMessages(50);
    }

    // Moves the real pointer on the (virtual) screen, so the knobs see the mouse come and go.
    // Moves the pointer and waits until the window has seen it arrive: the move comes back from the
    // display as an event, later on a loaded machine (instrumented builds, tests side by side).
    void movePointerTo(juce::Component& c, juce::Point<int> local)
    {
        auto& desktop = juce::Desktop::getInstance();
        desktop.setMousePosition(c.localPointToGlobal(local));
        const auto* expected = c.getComponentAt(local);
        const auto end = juce::Time::getMillisecondCounter() + 5000;
        do
            pumpMessages(10);
        while (desktop.getMainMouseSource().getComponentUnderMouse() != expected &&
               juce::Time::getMillisecondCounter() < end);
    }

    juce::String hostText(const juce::String& id)
    {
        auto& p = parameter(id);
        return p.getText(p.getValue(), 0);
    }

    std::vector<juce::Rectangle<int>> titles()
    {
        return KnobTitles::areas(
            canvas().presetSelector.getLookAndFeel().getComboBoxFont(canvas().presetSelector));
    }
};

TEST_F(EditorHoverValue, RestingOnAKnobShowsItsValueAfterAPauseAndLeavingHidesIt)
{
    auto window = canvas();
    for (auto* knob : {&window.lowpassSlider, &window.mixSlider, &window.outputGainSlider})
    {
        SCOPED_TRACE(knob->getComponentID());
        movePointerTo(mainWindow(), {5, 5});
        movePointerTo(*knob, knob->getLocalBounds().getCentre());
        EXPECT_FALSE(window.valueBubble.isVisible()) << "not at once";
        pumpMessages(Knob::hoverDelayMs + 200);
        ASSERT_TRUE(window.valueBubble.isVisible()) << "after the pause";
        EXPECT_EQ(window.valueBubble.getTarget(), knob);
        EXPECT_EQ(window.valueBubble.getText(), hostText(knob->getComponentID())) << "the host's text";
        for (const auto& title : titles())
            EXPECT_FALSE(window.valueBubble.getBounds().intersects(title))
                << window.valueBubble.getBounds().toString() << " over the title at " << title.toString();
        movePointerTo(mainWindow(), {5, 5});
        EXPECT_FALSE(window.valueBubble.isVisible()) << "gone with the mouse";
    }
}

TEST_F(EditorHoverValue, TheBubbleNeverCoversATitleWhicheverKnobItShows)
{
    auto window = canvas();
    const auto areas = titles();
    ASSERT_EQ(areas.size(), 8u);
    for (const auto& title : areas)
        EXPECT_TRUE(mainWindow().getLocalBounds().contains(title)) << title.toString();
    // Each area holds a title's letters, whole: ink inside, none on the rows just outside it.
    const auto background =
        juce::ImageCache::getFromMemory(BinaryData::background_png, BinaryData::background_pngSize);
    auto inkIn = [&background](juce::Rectangle<int> r)
    {
        int ink = 0;
        for (int y = r.getY(); y < r.getBottom(); ++y)
            for (int x = r.getX(); x < r.getRight(); ++x)
                ink += background.getPixelAt(x, y).getBrightness() > 0.75f ? 1 : 0;
        return ink;
    };
    for (const auto& title : areas)
    {
        EXPECT_GT(inkIn(title), 40) << title.toString();
        EXPECT_EQ(inkIn(title.withHeight(3).translated(0, -3)), 0) << "above " << title.toString();
        EXPECT_EQ(inkIn(title.withY(title.getBottom()).withHeight(3)), 0) << "below " << title.toString();
    }
    // The titles lie above their knobs, where the bubble would go first.
    EXPECT_LT(KnobTitles::areaOf(ParameterIds::mix, {}).getBottom(), CanvasLayout::mixSlider.getY());

    for (auto* knob : window.knobs)
    {
        if (!knob->showsValue)
            continue;
        SCOPED_TRACE(knob->getComponentID());
        for (const double proportion : {0.0, 0.5, 1.0})
        {
            // A drag shows the value too; its text changes the bubble's width.
            knob->setValue(knob->proportionOfLengthToValue(proportion), juce::sendNotificationSync);
            knob->onShowValue(*knob);
            const auto bubble = window.valueBubble.getBounds();
            for (const auto& title : areas)
                EXPECT_FALSE(bubble.intersects(title)) << bubble.toString() << " over " << title.toString();
            EXPECT_EQ(window.valueBubble.getText(), hostText(knob->getComponentID()));
            window.valueBubble.hideNow();
        }
    }
}
} // namespace hover_value_tests
