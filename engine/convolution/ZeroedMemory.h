#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

// Large zeroed buffers for the convolvers. They come zeroed from the system and aligned for the
// transforms; memory the system hands out fresh is not even touched until it is written, so an
// engine constructed and never prepared (a host scanning its plug-ins) costs next to nothing.
namespace ZeroedMemory
{
constexpr size_t alignment = 64;
// From this size on a buffer is mapped from the system on its own: its pages are fresh zeros that
// nothing touches before the buffer is written, and they go back to the system when it is freed.
constexpr size_t ownMappingBytes = 64 * 1024;

#if defined(__linux__)
inline void* mapZeroedBytes(size_t bytes)
{
    void* mapping = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapping == MAP_FAILED ? nullptr : mapping;
}
#endif

// A buffer from calloc keeps the pointer calloc gave just before its first float; a mapping of its
// own keeps nothing in it (a byte written there would put its first page in place at once), and
// its deleter holds the mapping's length instead.
struct AlignedDeleter
{
    size_t mappedBytes = 0;

    void operator()(float* p) const noexcept
    {
        if (p == nullptr)
            return;
#if defined(__linux__)
        if (mappedBytes > 0)
        {
            munmap(p, mappedBytes);
            return;
        }
#endif
        std::free(reinterpret_cast<void**>(p)[-1]);
    }
};
using Floats = std::unique_ptr<float[], AlignedDeleter>;

inline Floats allocateZeroedAligned(size_t bytes)
{
#if defined(__linux__)
    if (bytes >= ownMappingBytes)
        return Floats(static_cast<float*>(mapZeroedBytes(bytes)), AlignedDeleter{bytes});
#endif
    void* raw = std::calloc(1, bytes + alignment + sizeof(void*));
    if (raw == nullptr)
        return Floats();
    const auto address =
        (reinterpret_cast<uintptr_t>(raw) + sizeof(void*) + alignment - 1) & ~(uintptr_t)(alignment - 1);
    reinterpret_cast<void**>(address)[-1] = raw;
    return Floats(reinterpret_cast<float*>(address));
}

inline Floats allocateFloats(size_t count)
{
    auto memory = allocateZeroedAligned(sizeof(float) * count);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

inline void zero(float* p, size_t count) noexcept
{
    std::memset(p, 0, sizeof(float) * count);
}

#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23 // Linux 5.14; older kernels refuse it and the zeros are written
#endif
inline uintptr_t pageSize() noexcept
{
    static const auto size = (uintptr_t)sysconf(_SC_PAGESIZE);
    return size;
}
#endif

// Puts the pages of a buffer that still holds the zeros of its allocation in place, so that the
// audio thread never meets a page fault on its first write. Where the system can map the pages
// in one call, that is about ten times faster than a fault per page (a new instance in a host
// waits for it); elsewhere the zeros are written.
inline void mapZeroedPages(float* p, size_t count) noexcept
{
#if defined(__linux__)
    const auto begin = reinterpret_cast<uintptr_t>(p) & ~(pageSize() - 1);
    const auto end = reinterpret_cast<uintptr_t>(p + count);
    // Mapping the pages writable changes no byte in them, the neighbours' on the edge pages included.
    if (count > 0 && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    zero(p, count);
}

// Zeroes a buffer and, where the system allows, gives its whole pages back: they read as zeros and
// cost no memory until mapZeroedPages or a write puts them in place again.
inline void zeroAndReleasePages(float* p, size_t count) noexcept
{
#if defined(__linux__)
    const auto first = reinterpret_cast<uintptr_t>(p);
    const auto last = reinterpret_cast<uintptr_t>(p + count);
    const auto begin = (first + pageSize() - 1) & ~(pageSize() - 1);
    const auto end = last & ~(pageSize() - 1);
    if (begin < end && madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED) == 0)
    {
        // Only the pages wholly inside the buffer are given back; its bytes on the edge pages
        // share them with other data and are written.
        std::memset(p, 0, begin - first);
        std::memset(reinterpret_cast<void*>(end), 0, last - end);
        return;
    }
#endif
    zero(p, count);
}
} // namespace ZeroedMemory
