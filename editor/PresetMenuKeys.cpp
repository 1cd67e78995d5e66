#include "PresetMenuKeys.h"

namespace
{
// The menu's items that can be chosen: headings, separators and greyed items have no press action.
juce::Array<juce::AccessibilityHandler*> choosableItems(juce::Component& menu)
{
    juce::Array<juce::AccessibilityHandler*> items;
    for (auto* child : menu.getChildren())
        if (auto* handler = child->getAccessibilityHandler())
            if (handler->getRole() == juce::AccessibilityRole::menuItem &&
                handler->getActions().contains(juce::AccessibilityActionType::press))
                items.add(handler);
    return items;
}

// The framework highlights the item whose handler has the accessibility focus.
int highlightedIndex(juce::Component& menu, const juce::Array<juce::AccessibilityHandler*>& items)
{
    auto* menuHandler = menu.getAccessibilityHandler();
    if (menuHandler == nullptr)
        return -1;
    return items.indexOf(menuHandler->getChildFocus());
}

// Highlights the item and scrolls it into view, as the framework does for a focused item.
void highlight(juce::AccessibilityHandler& item)
{
    item.getActions().invoke(juce::AccessibilityActionType::focus);
}

// How many items a page moves: those the window shows at once, less one kept for orientation.
int itemsPerPage(juce::Component& menu, const juce::Array<juce::AccessibilityHandler*>& items)
{
    const int itemHeight = items.isEmpty() ? 1 : juce::jmax(1, items.getFirst()->getComponent().getHeight());
    return juce::jmax(1, menu.getHeight() / itemHeight - 1);
}

bool isTypedCharacter(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getTextCharacter() >= ' ' && !mods.isCommandDown() && !mods.isCtrlDown() && !mods.isAltDown();
}
} // namespace

PresetMenuArea::PresetMenuArea()
{
    setInterceptsMouseClicks(false, true);
}

juce::Component* PresetMenuArea::getMenuWindow() const
{
    for (auto* child : getChildren())
        if (child->isVisible())
            return child;
    return nullptr;
}

juce::String PresetMenuArea::getHighlightedItemText() const
{
    auto* menu = getMenuWindow();
    if (menu == nullptr)
        return {};
    const auto items = choosableItems(*menu);
    const int index = highlightedIndex(*menu, items);
    return index >= 0 ? items[index]->getTitle() : juce::String();
}

void PresetMenuArea::childrenChanged()
{
    // Marked on the window itself: a new menu may be allocated where a closed one was.
    static const juce::Identifier listenedMark{"presetMenuKeys"};
    for (auto* child : getChildren())
        if (!child->getProperties().contains(listenedMark))
        {
            child->getProperties().set(listenedMark, true);
            child->addKeyListener(this);
            typed.clear();
        }
}

bool PresetMenuArea::keyPressed(const juce::KeyPress& key, juce::Component* origin)
{
    if (origin == nullptr || getIndexOfChildComponent(origin) < 0)
        return false;
    auto& menu = *origin;
    const auto items = choosableItems(menu);
    if (items.isEmpty())
        return false;

    const int last = items.size() - 1;
    const int current = highlightedIndex(menu, items);
    const int page = itemsPerPage(menu, items);
    int target = -1;
    if (key.isKeyCode(juce::KeyPress::homeKey))
        target = 0;
    else if (key.isKeyCode(juce::KeyPress::endKey))
        target = last;
    else if (key.isKeyCode(juce::KeyPress::pageDownKey))
        target = current < 0 ? juce::jmin(page, last) : juce::jmin(current + page, last);
    else if (key.isKeyCode(juce::KeyPress::pageUpKey))
        target = current < 0 ? 0 : juce::jmax(current - page, 0);
    else if (key.isKeyCode(juce::KeyPress::downKey))
        target = current < 0 ? 0 : (current + 1) % items.size();
    else if (key.isKeyCode(juce::KeyPress::upKey))
        target = current < 0 ? last : (current + last) % items.size();
    else if (isTypedCharacter(key))
        return jumpToTyped(menu, key.getTextCharacter());
    else
        return false;

    highlight(*items[target]);
    return true;
}

bool PresetMenuArea::jumpToTyped(juce::Component& menu, juce::juce_wchar character)
{
    const auto now = juce::Time::getMillisecondCounter();
    if (now - lastTypedAt > typeAheadTimeoutMs)
        typed.clear();
    lastTypedAt = now;
    typed << juce::String::charToString(character);

    const auto items = choosableItems(menu);
    const int current = highlightedIndex(menu, items);
    // The same letter again steps through the items starting with it, as desktop lists do.
    const bool sameLetterAgain = typed.length() > 1 && typed.containsOnly(typed.substring(0, 1));
    const auto prefix = sameLetterAgain ? typed.substring(0, 1) : typed;
    const int start = sameLetterAgain && current >= 0 ? current + 1 : 0;
    for (int i = 0; i < items.size(); ++i)
    {
        auto* item = items[(start + i) % items.size()];
        if (item->getTitle().startsWithIgnoreCase(prefix))
        {
            highlight(*item);
            return true;
        }
    }
    return true; // nothing matches: the letter is still the menu's, not the window's
}
