#include "support/RealtimeGuard.h"

#include <dlfcn.h>
#include <pthread.h>

#include <cerrno>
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

inline void noteAllocation()
{
    if (guardedThread)
        ++allocationCount;
}

inline void noteDeallocation()
{
    if (guardedThread)
        ++deallocationCount;
}

inline void noteLock()
{
    if (guardedThread)
        ++lockCount;
}
} // namespace

RealtimeGuard::RealtimeGuard()
{
    allocationCount = deallocationCount = lockCount = 0;
    guardedThread = true;
}

RealtimeGuard::~RealtimeGuard() { guardedThread = false; }

RealtimeGuard::Counts RealtimeGuard::counts() const { return {allocationCount, deallocationCount, lockCount}; }

bool RealtimeGuard::isActive() { return CORVANE_GUARD_HOOKS != 0; }

#if CORVANE_GUARD_HOOKS
extern "C"
{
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

    void* realloc(void* pointer, std::size_t size)
    {
        noteAllocation();
        return __libc_realloc(pointer, size);
    }

    void free(void* pointer)
    {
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
        if (pointer == nullptr)
            return ENOMEM;
        *result = pointer;
        return 0;
    }

    using MutexFunction = int (*)(pthread_mutex_t*);
    using RwLockFunction = int (*)(pthread_rwlock_t*);

    static MutexFunction realMutexLock = nullptr;
    static MutexFunction realMutexTryLock = nullptr;
    static RwLockFunction realReadLock = nullptr;
    static RwLockFunction realWriteLock = nullptr;

    // Resolved once before main, outside any guarded scope.
    __attribute__((constructor)) static void resolveLockFunctions()
    {
        realMutexLock = (MutexFunction)dlsym(RTLD_NEXT, "pthread_mutex_lock");
        realMutexTryLock = (MutexFunction)dlsym(RTLD_NEXT, "pthread_mutex_trylock");
        realReadLock = (RwLockFunction)dlsym(RTLD_NEXT, "pthread_rwlock_rdlock");
        realWriteLock = (RwLockFunction)dlsym(RTLD_NEXT, "pthread_rwlock_wrlock");
    }

    int pthread_mutex_lock(pthread_mutex_t* mutex)
    {
        noteLock();
        if (realMutexLock == nullptr)
            resolveLockFunctions();
        return realMutexLock(mutex);
    }

    int pthread_mutex_trylock(pthread_mutex_t* mutex)
    {
        noteLock();
        if (realMutexTryLock == nullptr)
            resolveLockFunctions();
        return realMutexTryLock(mutex);
    }

    int pthread_rwlock_rdlock(pthread_rwlock_t* lock)
    {
        noteLock();
        if (realReadLock == nullptr)
            resolveLockFunctions();
        return realReadLock(lock);
    }

    int pthread_rwlock_wrlock(pthread_rwlock_t* lock)
    {
        noteLock();
        if (realWriteLock == nullptr)
            resolveLockFunctions();
        return realWriteLock(lock);
    }
}
#endif
