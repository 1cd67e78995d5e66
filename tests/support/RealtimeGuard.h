#pragma once

#include <cstddef>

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

    RealtimeGuard();
    ~RealtimeGuard();

    Counts counts() const;

    // False when the process runs without the counting hooks (sanitizer builds).
    static bool isActive();

    RealtimeGuard(const RealtimeGuard&) = delete;
    RealtimeGuard& operator=(const RealtimeGuard&) = delete;
};
