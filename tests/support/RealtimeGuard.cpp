/*
 * Counts heap calls and lock calls on a guarded thread by putting its own malloc family and
 * pthread lock functions in front of the C library's. A RealtimeGuard sets a thread-local flag;
 * while it is set, the replaced functions add to thread-local counts, may print or store the call
 * stack, and then forward the call. Counts belong to the thread that made them, but the table of
 * stored stacks is shared and has no lock, so only one guard at a time should record.
 */
#include "support/RealtimeGuard.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define CORVANE_GUARD_HOOKS 0
#else
#define CORVANE_GUARD_HOOKS 1
#endif

namespace
{
// Plain thread-locals in the executable use the static TLS model: reading them never allocates,
// which matters because they are read from inside malloc.
__attribute__((tls_model("initial-exec"))) thread_local bool guardedThread = false;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t allocationCount = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t deallocationCount = 0;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t lockCount = 0;

// With CORVANE_GUARD_TRACE set, the first few events on a guarded thread print a stack trace to
// stderr, so a failing guard test says who allocated or locked.
bool traceRequested = false;
__attribute__((tls_model("initial-exec"))) thread_local int tracesLeft = 0;
// Set while a stack is being captured. Calls the capture itself makes come back through the hooks,
// where they still count but are not traced or recorded, which stops endless recursion.
__attribute__((tls_model("initial-exec"))) thread_local bool tracing = false;

void traceEvent(const char* what)
{
    if (!traceRequested || tracesLeft <= 0 || tracing)
        return;
    tracing = true;
    --tracesLeft;
    void* frames[24];
    const int depth = backtrace(frames, 24);
    // write() on the raw descriptor and buffers on the stack keep stdio's stream buffering and
    // locks out of the trace.
    [[maybe_unused]] auto written = write(2, what, strlen(what));
    // Module and offset per frame, for addr2line: static functions have no exported symbol.
    for (int i = 1; i < depth; ++i)
    {
        Dl_info info{};
        char line[512];
        if (dladdr(frames[i], &info) != 0 && info.dli_fname != nullptr)
        {
            const auto offset = (unsigned long)((char*)frames[i] - (char*)info.dli_fbase);
            const int length = snprintf(line, sizeof(line), "  %s +0x%lx\n", info.dli_fname, offset);
            written = write(2, line, (size_t)length);
        }
    }
    tracing = false;
}

// Distinct stacks of the guarded thread's events, in fixed storage: recording happens inside
// malloc and must not allocate.
constexpr int maxFrames = 32;
constexpr int maxStacks = 256;
struct StoredStack
{
    const char* event;
    std::size_t count;
    int depth;
    void* frames[maxFrames];
};
StoredStack storedStacks[maxStacks];
int storedStackCount = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool recordingStacks = false;

void recordStack(const char* event)
{
    if (!recordingStacks || tracing)
        return;
    tracing = true;
    void* frames[maxFrames];
    const int depth = backtrace(frames, maxFrames);
    bool found = false;
    for (int i = 0; i < storedStackCount && !found; ++i)
    {
        auto& stored = storedStacks[i];
        // Events are compared by address, which works because each kind of event is passed from a
        // single literal in its note function.
        if (stored.event == event && stored.depth == depth &&
            memcmp(stored.frames, frames, sizeof(void*) * (size_t)depth) == 0)
        {
            ++stored.count;
            found = true;
        }
    }
    // When all 256 entries are taken, new stacks are dropped while known ones go on counting.
    if (!found && storedStackCount < maxStacks)
    {
        auto& stored = storedStacks[storedStackCount++];
        stored.event = event;
        stored.count = 1;
        stored.depth = depth;
        memcpy(stored.frames, frames, sizeof(void*) * (size_t)depth);
    }
    tracing = false;
}

inline void noteAllocation()
{
    if (guardedThread)
    {
        ++allocationCount;
        traceEvent("realtime guard: allocation\n");
        recordStack("allocation");
    }
}

inline void noteDeallocation()
{
    if (guardedThread)
    {
        ++deallocationCount;
        traceEvent("realtime guard: deallocation\n");
        recordStack("deallocation");
    }
}

inline void noteLock()
{
    if (guardedThread)
    {
        ++lockCount;
        traceEvent("realtime guard: lock\n");
        recordStack("lock");
    }
}

// Builds strings and so allocates; recordedStacks() turns the guard flag off before calling it.
std::string describeFrame(void* frame)
{
    Dl_info info{};
    if (dladdr(frame, &info) == 0 || info.dli_fname == nullptr)
        return "?";
    char offset[32];
    snprintf(offset, sizeof(offset), " +0x%lx", (unsigned long)((char*)frame - (char*)info.dli_fbase));
    return std::string(info.dli_fname) + offset;
}
} // namespace

RealtimeGuard::RealtimeGuard(bool recordStacks)
{
    traceRequested = std::getenv("CORVANE_GUARD_TRACE") != nullptr;
    // The table is shared, so a new guard discards the stacks of the one before, even when it
    // records none itself.
    storedStackCount = 0;
    recordingStacks = recordStacks;
    if (traceRequested || recordStacks)
    {
        void* warmUp[1]; // the first backtrace loads the unwinder, which allocates
        backtrace(warmUp, 1);
        tracesLeft = traceRequested ? 8 : 0;
    }
    // Clearing comes after the set-up above and the flag goes last, so nothing the constructor
    // does is counted. A guard nested on the same thread would restart the outer one's counts here
    // and end its scope when destroyed.
    allocationCount = deallocationCount = lockCount = 0;
    guardedThread = true;
}

RealtimeGuard::~RealtimeGuard()
{
    guardedThread = false;
    recordingStacks = false;
}

std::vector<RealtimeGuard::Stack> RealtimeGuard::recordedStacks() const
{
    // The old flag is put back at the end, so counting resumes if the scope is still open; freeing
    // the returned vector inside the scope is then counted.
    const bool wasGuarded = guardedThread;
    guardedThread = false; // describing the stacks allocates
    std::vector<Stack> stacks;
    for (int i = 0; i < storedStackCount; ++i)
    {
        Stack stack;
        stack.event = storedStacks[i].event;
        stack.count = storedStacks[i].count;
        for (int f = 1; f < storedStacks[i].depth; ++f) // frame 0 is the recorder itself
            stack.frames.push_back(describeFrame(storedStacks[i].frames[f]));
        stacks.push_back(std::move(stack));
    }
    guardedThread = wasGuarded;
    return stacks;
}

// Reads the calling thread's counters, so it has to be called on the guarded thread.
RealtimeGuard::Counts RealtimeGuard::counts() const
{
    return {allocationCount, deallocationCount, lockCount};
}

bool RealtimeGuard::isActive()
{
    return CORVANE_GUARD_HOOKS != 0;
}

#if CORVANE_GUARD_HOOKS
extern "C"
{
    // These are glibc's own entry points; forwarding to malloc by its plain name would call the
    // replacement again.
    void* __libc_malloc(std::size_t);
    void* __libc_calloc(std::size_t, std::size_t);
    void* __libc_realloc(void*, std::size_t);
    void* __libc_memalign(std::size_t, std::size_t);
    void __libc_free(void*);

    void* malloc(std::size_t size)
    {
        noteAllocation();
        return __libc_malloc(size);
    }

    void* calloc(std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc(count, size);
    }

    // Counts as one allocation whatever the arguments, even when the block is moved or released.
    void* realloc(void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
        // free(nullptr) does nothing, so it is not an event.
        if (pointer != nullptr)
            noteDeallocation();
        __libc_free(pointer);
    }

    void* memalign(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    void* aligned_alloc(std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign(alignment, size);
    }

    int posix_memalign(void** result, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* pointer = __libc_memalign(alignment, size);
        // posix_memalign reports failure through its return value, and *result is left alone.
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }
}

namespace
{
using MutexFunction = int (*)(pthread_mutex_t*);
using RwLockFunction = int (*)(pthread_rwlock_t*);

MutexFunction realMutexLock = nullptr;
MutexFunction realMutexTryLock = nullptr;
RwLockFunction realReadLock = nullptr;
RwLockFunction realWriteLock = nullptr;

// Resolved once before main, outside any guarded scope.
__attribute__((constructor)) void resolveLockFunctions()
{
    // RTLD_NEXT skips the definitions here and finds the next ones in search order; an ordinary
    // lookup could return these wrappers, which would then call themselves.
    realMutexLock = (MutexFunction)dlsym(RTLD_NEXT, "pthread_mutex_lock");
    realMutexTryLock = (MutexFunction)dlsym(RTLD_NEXT, "pthread_mutex_trylock");
    realReadLock = (RwLockFunction)dlsym(RTLD_NEXT, "pthread_rwlock_rdlock");
    realWriteLock = (RwLockFunction)dlsym(RTLD_NEXT, "pthread_rwlock_wrlock");
}

// Notes the lock and takes it with the C library's own function, resolved here if a lock comes
// before the constructor above has run.
template <typename Lock> int noteAndTake(int (*&real)(Lock*), Lock* lock)
{
    // Noted before the call, so a lock that has to wait is counted too.
    noteLock();
    if (real == nullptr)
        resolveLockFunctions();
    return real(lock);
}
} // namespace

extern "C"
{
    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        return noteAndTake(realMutexLock, mutex);
    }

    // Counts the attempt, whether or not the mutex is obtained.
    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        return noteAndTake(realMutexTryLock, mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        return noteAndTake(realReadLock, lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        return noteAndTake(realWriteLock, lock);
    }
}
#endif
