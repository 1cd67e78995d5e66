// The open preset menu by keyboard among many presets: type-ahead, Home/End, Page Up/Down and the
// arrows from the moment it opens, Return loading the item reached, and the wheel a row a notch.
#include "editor/EditorTestSupport.h"

namespace menu_keys_tests
{
class EditorMenuKeys : public EditorFixture
{
  protected:
    void SetUp() override
    {
        addFactoryPreset("INITIALIZE", 0.05f);
        for (const char* name : {"Alpha", "Beta", "Bright Room"})
            writeFile(environment.perUserFactory().getChildFile(juce::String(name) + ".preset"),
                      presetXml(distinctValues(0.1f)));
        // Enough user presets that the menu scrolls: "User 00" to "User 89", then "Zeta".
        for (int i = 0; i < 90; ++i)
            writeFile(environment.perUserUser().getChildFile("User " + juce::String(i).paddedLeft('0', 2) +
                                                             ".preset"),
                      presetXml(distinctValues(0.2f)));
        addUserPreset("Zeta", 0.3f);
        EditorFixture::SetUp();
        auto& editor = openEditor();
        editor.addToDesktop(0);
        editor.setVisible(true);
        editor.toFront(true);
        pumpMessages();
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(20);
        EditorFixture::TearDown();
    }

    PresetMenuArea& area() { return canvas().presetMenuArea; }

    // Opens the menu as a click on the selector does, the mouse never over the menu.
    juce::Component& openMenu()
    {
        canvas().presetSelector.showPopup();
        pumpMessages(50);
        auto* menu = area().getMenuWindow();
        if (menu == nullptr)
            throw std::runtime_error("the menu did not open on the canvas");
        return *menu;
    }

    // A key as the window system delivers it to the plug-in window.
    void press(const juce::KeyPress& key)
    {
        auto* peer = openedEditor->getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleKeyPress(key);
    }

    void type(const juce::String& text)
    {
        for (auto c : text)
            press(juce::KeyPress((int)c, {}, c));
    }

    // True when the highlighted item lies within the menu window, where it can be seen.
    bool highlightedItemIsInView(juce::Component& menu)
    {
        for (auto* child : menu.getChildren())
            if (auto* handler = child->getAccessibilityHandler())
                if (handler->getTitle() == area().getHighlightedItemText())
                    return menu.getLocalBounds().contains(child->getBounds());
        return false;
    }
};

TEST_F(EditorMenuKeys, KeysMoveTheHighlightFromTheMomentTheMenuOpens)
{
    processor->getPresetManager().loadPreset("Alpha");
    pumpMessages(50);
    auto& menu = openMenu();
    EXPECT_EQ(area().getHighlightedItemText(), "Alpha") << "the current preset, highlighted on opening";

    struct Case
    {
        juce::KeyPress key;
        const char* expected;
    };
    const Case cases[] = {
        {juce::KeyPress(juce::KeyPress::downKey), "Beta"},
        {juce::KeyPress(juce::KeyPress::endKey), "Zeta"},
        {juce::KeyPress(juce::KeyPress::upKey), "User 89"},
        {juce::KeyPress(juce::KeyPress::homeKey), "INITIALIZE"},
        {juce::KeyPress(juce::KeyPress::upKey), "Zeta"}, // wraps, as the framework's arrows do
        {juce::KeyPress(juce::KeyPress::homeKey), "INITIALIZE"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.key.getTextDescription());
        press(c.key);
        EXPECT_EQ(area().getHighlightedItemText(), c.expected);
        EXPECT_TRUE(highlightedItemIsInView(menu)) << "scrolled into view";
    }
}

TEST_F(EditorMenuKeys, PagesMoveByWhatTheMenuShows)
{
    auto& menu = openMenu();
    press(juce::KeyPress(juce::KeyPress::homeKey));
    press(juce::KeyPress(juce::KeyPress::pageDownKey));
    const auto afterOnePage = area().getHighlightedItemText();
    ASSERT_TRUE(afterOnePage.startsWith("User ")) << afterOnePage;
    const int rowsShown = menu.getHeight() / (canvas().presetSelector.getHeight() - 2);
    // Items after INITIALIZE: Alpha, Beta, Bright Room, then User 00 ...
    const int reached = afterOnePage.fromFirstOccurrenceOf("User ", false, false).getIntValue() + 4;
    EXPECT_GE(reached, rowsShown - 2) << "about a page: " << rowsShown << " rows shown";
    EXPECT_LE(reached, rowsShown + 2);
    EXPECT_TRUE(highlightedItemIsInView(menu));
    press(juce::KeyPress(juce::KeyPress::pageUpKey));
    EXPECT_EQ(area().getHighlightedItemText(), "INITIALIZE");
    press(juce::KeyPress(juce::KeyPress::pageUpKey));
    EXPECT_EQ(area().getHighlightedItemText(), "INITIALIZE") << "stops at the first item";
    press(juce::KeyPress(juce::KeyPress::endKey));
    press(juce::KeyPress(juce::KeyPress::pageDownKey));
    EXPECT_EQ(area().getHighlightedItemText(), "Zeta") << "stops at the last item";
}

TEST_F(EditorMenuKeys, TypedLettersJumpToTheFirstMatchingItem)
{
    struct Case
    {
        const char* typed;
        const char* expected;
    };
    // Each row types into a fresh menu; letters match without case.
    for (const auto& c :
         {Case{"z", "Zeta"}, Case{"b", "Beta"}, Case{"bR", "Bright Room"}, Case{"user 4", "User 40"},
          Case{"User 57", "User 57"}, Case{"bb", "Bright Room"}, Case{"bbb", "Beta"}})
    {
        SCOPED_TRACE(c.typed);
        auto& menu = openMenu();
        // The pointer resting on the menu does not take the highlight back.
        juce::Desktop::getInstance().setMousePosition(menu.localPointToGlobal(juce::Point<int>(60, 40)));
        pumpMessages(100);
        type(c.typed);
        EXPECT_EQ(area().getHighlightedItemText(), c.expected);
        EXPECT_TRUE(highlightedItemIsInView(menu));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages(20);
    }
}

TEST_F(EditorMenuKeys, APauseStartsANewPrefixAndReturnLoadsTheItemReached)
{
    openMenu();
    type("u");
    EXPECT_EQ(area().getHighlightedItemText(), "User 00");
    juce::Thread::sleep((int)PresetMenuArea::typeAheadTimeoutMs + 100);
    type("z");
    ASSERT_EQ(area().getHighlightedItemText(), "Zeta") << "not \"uz\"";
    press(juce::KeyPress(juce::KeyPress::returnKey));
    pumpMessages(100);
    EXPECT_EQ(area().getMenuWindow(), nullptr) << "the menu closed";
    EXPECT_EQ(processor->getPresetManager().getCurrentPreset(), "Zeta");
}

TEST_F(EditorMenuKeys, AWheelNotchMovesTheListAboutOneRow)
{
    auto& menu = openMenu();
    auto firstItemY = [&menu] { return menu.getChildComponent(0)->getY(); };
    const int rowHeight = canvas().presetSelector.getHeight() - 2;
    // X11 reports a notch as this delta (the framework's Linux windowing).
    const juce::MouseWheelDetails notch{0.0f, -50.0f / 256.0f, false, false, false};
    const int before = firstItemY();
    menu.mouseWheelMove(mouseEventAt(menu, menu.getLocalBounds().getCentre().toFloat(), 1, {}), notch);
    const int moved = before - firstItemY();
    EXPECT_GT(moved, rowHeight / 2) << "row " << rowHeight;
    std::cout << "wheel moved " << moved << " row " << menu.getChildComponent(1)->getHeight() << "\n";
    EXPECT_LE(moved, rowHeight + rowHeight / 2) << "row " << rowHeight;
}
} // namespace menu_keys_tests
