#pragma once

// The LV2 UI's window size as suil's X11 wrapper sees it: the framework's resize requests pass
// through here, and the window's size hints carry the editor's real limits, so the host's window
// can shrink as well as grow (formats/FRAMEWORK-FIXES.md, L-8). Included by Lv2Descriptor.cpp only.

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>

#include "PluginEditor.h"

extern "C"
{
#include <lv2/ui/ui.h>
}

namespace Lv2Ui
{
// The size of one open UI's window inside the host's window (FRAMEWORK-FIXES.md, L-8). Threads:
// the host's UI thread only.
class UiWindowSize
{
  public:
    explicit UiWindowSize(const LV2UI_Resize& hostResize) : host(hostResize) {}

    // What the framework's UI gets as the host's resize feature.
    const LV2UI_Resize* feature() const noexcept { return &own; }
    // The framework puts its window's ID into the host's slot while it is being created (and
    // already reports its size then); the slot may be the host's only for that call.
    void setWidgetSlot(LV2UI_Widget* slot) noexcept { widgetSlot = slot; }
    void keepWindowOfSlot() noexcept
    {
        ownWindow = window();
        widgetSlot = nullptr;
    }

    // From the host's idle callback, after the framework has resized its window.
    void refreshHints()
    {
        if (!hintsStale)
            return;
        hintsStale = false;
        if (!writeSizeHints())
            return;
        // Makes suil read the hints again (it keeps the sizes it last measured).
        host.ui_resize(host.handle, requestedWidth, requestedHeight);
    }

  private:
    static int requested(LV2UI_Feature_Handle handle, int width, int height)
    {
        auto& self = *static_cast<UiWindowSize*>(handle);
        return self.resizeTo(width, height);
    }

    // Called by the framework's UI before it gives its window the size.
    int resizeTo(int width, int height)
    {
        const auto current = windowSize();
        if (!current.isEmpty())
            resizeHostWindowBy(width - current.getWidth(), height - current.getHeight());
        requestedWidth = width;
        requestedHeight = height;
        hintsStale = true;
        return host.ui_resize(host.handle, width, height);
    }

    ::Window window() const noexcept
    {
        if (ownWindow != 0 || widgetSlot == nullptr || *widgetSlot == nullptr)
            return ownWindow;
        return (::Window)(juce::pointer_sized_uint)*widgetSlot;
    }

    static ::Display* display() { return juce::XWindowSystem::getInstance()->getDisplay(); }

    juce::Rectangle<int> windowSize() const
    {
        const auto uiWindow = window();
        if (uiWindow == 0 || display() == nullptr)
            return {};
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        if (juce::X11Symbols::getInstance()->xGetGeometry(display(), uiWindow, &root, &x, &y, &width, &height,
                                                          &border, &depth) == 0)
            return {};
        return {(int)width, (int)height};
    }

    static bool isClientWindow(::Display* xDisplay, ::Window candidate)
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* data = nullptr;
        const auto status = juce::X11Symbols::getInstance()->xGetWindowProperty(
            xDisplay, candidate, XA_WM_CLASS, 0, 0, False, AnyPropertyType, &type, &format, &count,
            &remaining, &data);
        if (data != nullptr)
            juce::X11Symbols::getInstance()->xFree(data);
        return status == Success && type != None;
    }

    // The host's top-level window: the outermost ancestor that is an application's window (a
    // window manager's frame around it is not).
    static ::Window hostTopLevel(::Display* xDisplay, ::Window from)
    {
        ::Window topLevel = 0;
        for (auto current = from; current != 0;)
        {
            ::Window root = 0, parent = 0;
            ::Window* children = nullptr;
            unsigned int count = 0;
            if (juce::X11Symbols::getInstance()->xQueryTree(xDisplay, current, &root, &parent, &children,
                                                            &count) == 0)
                break;
            if (children != nullptr)
                juce::X11Symbols::getInstance()->xFree(children);
            if (current != from && isClientWindow(xDisplay, current))
                topLevel = current;
            if (parent == root)
                break;
            current = parent;
        }
        return topLevel;
    }

    void resizeHostWindowBy(int deltaWidth, int deltaHeight)
    {
        if ((deltaWidth == 0 && deltaHeight == 0) || display() == nullptr)
            return;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        const auto topLevel = hostTopLevel(display(), window());
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        if (topLevel == 0 ||
            x11->xGetGeometry(display(), topLevel, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return;
        x11->xResizeWindow(display(), topLevel, (unsigned int)juce::jmax(1, (int)width + deltaWidth),
                           (unsigned int)juce::jmax(1, (int)height + deltaHeight));
        x11->xFlush(display());
    }

    // The editor's limits in the window's pixels: through the editor's own scaling and the
    // display's.
    bool writeSizeHints()
    {
        const auto uiWindow = window();
        juce::ComponentPeer* peer = nullptr;
        for (int i = 0; i < juce::ComponentPeer::getNumPeers() && peer == nullptr; ++i)
            if (auto* candidate = juce::ComponentPeer::getPeer(i);
                (::Window)(juce::pointer_sized_uint)candidate->getNativeHandle() == uiWindow)
                peer = candidate;
        if (peer == nullptr || uiWindow == 0 || display() == nullptr)
            return false;

        auto& frameworkWindow = peer->getComponent();
        juce::AudioProcessorEditor* editor = nullptr;
        for (auto* child : frameworkWindow.getChildren())
            if (editor == nullptr)
                editor = dynamic_cast<juce::AudioProcessorEditor*>(child);
        auto* limits = editor != nullptr ? editor->getConstrainer() : nullptr;
        if (limits == nullptr)
            return false;

        const auto scale = peer->getPlatformScaleFactor();
        auto inWindowPixels = [&](int width, int height)
        {
            const auto area = frameworkWindow.getLocalArea(editor, juce::Rectangle<int>(width, height));
            return juce::Point<int>((int)std::ceil(area.getWidth() * scale),
                                    (int)std::ceil(area.getHeight() * scale));
        };
        const auto minimum = inWindowPixels(limits->getMinimumWidth(), limits->getMinimumHeight());
        const auto maximum = inWindowPixels(limits->getMaximumWidth(), limits->getMaximumHeight());

        juce::XWindowSystemUtilities::ScopedXLock lock;
        auto* x11 = juce::X11Symbols::getInstance();
        auto* hints = x11->xAllocSizeHints();
        if (hints == nullptr)
            return false;
        hints->flags = PMinSize | PMaxSize | PBaseSize;
        hints->min_width = minimum.x;
        hints->min_height = minimum.y;
        hints->max_width = maximum.x;
        hints->max_height = maximum.y;
        hints->base_width = requestedWidth;
        hints->base_height = requestedHeight;
        x11->xSetWMNormalHints(display(), uiWindow, hints);
        x11->xFree(hints);
        x11->xFlush(display());
        return true;
    }

    const LV2UI_Resize host;
    const LV2UI_Resize own{this, requested};
    LV2UI_Widget* widgetSlot = nullptr;
    ::Window ownWindow = 0;
    int requestedWidth = 0, requestedHeight = 0;
    bool hintsStale = false;
};
} // namespace Lv2Ui
