#pragma once

// The component handler the framework's edit controller is given in place of the host's (see
// Vst3Controller.cpp). It passes every call on to the host's handler, except restart requests
// made on a thread that is holding them: those are collected and handed to whoever holds, who
// decides when the host gets them.

#include <atomic>
#include <thread>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

namespace Vst3Controller
{
class RestartGate final : public Steinberg::Vst::IComponentHandler, public Steinberg::Vst::IComponentHandler2
{
  public:
    explicit RestartGate(Steinberg::Vst::IComponentHandler* hostHandler) : host(hostHandler)
    {
        host->addRef();
        void* extended = nullptr;
        if (host->queryInterface(Steinberg::Vst::IComponentHandler2::iid, &extended) == Steinberg::kResultOk)
            host2 = static_cast<Steinberg::Vst::IComponentHandler2*>(extended);
    }

    RestartGate(const RestartGate&) = delete;
    RestartGate& operator=(const RestartGate&) = delete;

    // From now on, restart requests made on the calling thread are held.
    void holdOnThisThread() { holdingThread.store(std::this_thread::get_id()); }

    // Stops holding and returns the flags of the requests held meanwhile.
    Steinberg::int32 stopHolding()
    {
        holdingThread.store(std::thread::id());
        return held.exchange(0);
    }

    // Passes held requests on to the host, unless the controller no longer uses this gate (the
    // host gave it another handler, or terminated it).
    void restartForHost(Steinberg::int32 flags)
    {
        if (!detached.load())
            host->restartComponent(flags);
    }

    void detach() { detached.store(true); }

    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        if (holdingThread.load() == std::this_thread::get_id())
        {
            held.fetch_or(flags);
            return Steinberg::kResultOk;
        }
        return host->restartComponent(flags);
    }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override { return host->beginEdit(id); }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        return host->performEdit(id, value);
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override { return host->endEdit(id); }

    Steinberg::tresult PLUGIN_API setDirty(Steinberg::TBool state) override { return host2->setDirty(state); }
    Steinberg::tresult PLUGIN_API requestOpenEditor(Steinberg::FIDString name) override
    {
        return host2->requestOpenEditor(name);
    }
    Steinberg::tresult PLUGIN_API startGroupEdit() override { return host2->startGroupEdit(); }
    Steinberg::tresult PLUGIN_API finishGroupEdit() override { return host2->finishGroupEdit(); }

    // The extended handler only when the host's is one; whatever else the controller asks of the
    // handler (context menus, bus activation) is the host's own object to answer.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        using Steinberg::FUnknownPrivate::iidEqual;
        if (iidEqual(iid, Steinberg::FUnknown::iid) || iidEqual(iid, Steinberg::Vst::IComponentHandler::iid))
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
        else if (iidEqual(iid, Steinberg::Vst::IComponentHandler2::iid) && host2 != nullptr)
            *obj = static_cast<Steinberg::Vst::IComponentHandler2*>(this);
        else
            return host->queryInterface(iid, obj);
        addRef();
        return Steinberg::kResultOk;
    }

    Steinberg::uint32 PLUGIN_API addRef() override { return ++refCount; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const auto remaining = --refCount;
        if (remaining == 0)
            delete this;
        return remaining;
    }

  private:
    ~RestartGate()
    {
        if (host2 != nullptr)
            host2->release();
        host->release();
    }

    Steinberg::Vst::IComponentHandler* host = nullptr;
    Steinberg::Vst::IComponentHandler2* host2 = nullptr;
    std::atomic<std::thread::id> holdingThread{};
    std::atomic<Steinberg::int32> held{0};
    std::atomic<bool> detached{false};
    std::atomic<Steinberg::uint32> refCount{1};
};
} // namespace Vst3Controller
