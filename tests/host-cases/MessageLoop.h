#pragma once

#include <juce_events/juce_events.h>

// Lets the message thread run for a while: painting, timers, what the module posts to the host.
inline void runMessagesFor(int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds);
}
