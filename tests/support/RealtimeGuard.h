#pragma once

#include <cstddef>
#include <string>
#include <vector>

// Proves the real-time contract of code run inside a RealtimeGuard scope: every heap allocation,
// deallocation and mutex lock made on the guarded thread while the scope lives is counted.
// The counting hooks replace malloc and the pthread lock entry points of the whole test process,
// so they also see what a dynamically loaded plug-in module does. Under the address or thread
// sanitizer, which own malloc themselves, the hooks are off and isActive() says so.
class RealtimeGuard
{
  public:
    struct Counts
    {
        std::size_t allocations = 0;
        std::size_t deallocations = 0;
        std::size_t locks = 0;

        bool none() const { return allocations == 0 && deallocations == 0 && locks == 0; }
    };

    // Where the guarded thread allocated or locked: one entry per distinct call stack.
    struct Stack
    {
        const char* event = ""; // "allocation", "deallocation" or "lock"
        std::size_t count = 0;
        std::vector<std::string> frames; // "<module path> +0x<offset>", innermost first
    };

    // With recordStacks, every distinct call stack of an event is kept (up to a fixed number), so a
    // test can tell what a host's or framework's wrapper does from what the plug-in does.
    explicit RealtimeGuard(bool recordStacks = false);
    ~RealtimeGuard();

    Counts counts() const;
    std::vector<Stack> recordedStacks() const;

    // False when the process runs without the counting hooks (sanitizer builds).
    static bool isActive();

    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;
};
