#pragma once

// Reference counting for the module's own VST3 objects: the counter starts at one for the creator,
// and the object deletes itself when the last reference goes. The SDK's IMPLEMENT_REFCOUNT is not
// used: in the SDK copy the framework carries, its atomicAdd on Linux reads the counter again after
// the increment, so two threads releasing the last two references can both see zero.

#include <atomic>

#include <pluginterfaces/base/funknown.h>

template <typename... Interfaces> class Vst3RefCounted : public Interfaces...
{
  public:
    Vst3RefCounted(const Vst3RefCounted&) = delete;
    Vst3RefCounted& operator=(const Vst3RefCounted&) = delete;

    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }

    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

  protected:
    Vst3RefCounted() = default;
    virtual ~Vst3RefCounted() = default;

  private:
    std::atomic<Steinberg::uint32> refCount{1};
};
