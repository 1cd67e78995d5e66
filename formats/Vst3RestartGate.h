#pragma once

// The component handler the framework's edit controller is given in place of the host's (see
// Vst3Controller.cpp). It passes every call on to the host's handler, except the request to read
// the parameter values again (kParamValuesChanged) while the thread that makes it is told to drop
// it: the host reads them itself after the call the thread is in.

#include <atomic>
#include <thread>

#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>

#include "Vst3RefCounted.h"

namespace Vst3Controller
{
class RestartGate final
    : public Vst3RefCounted<Steinberg::Vst::IComponentHandler, Steinberg::Vst::IComponentHandler2>
{
  public:
    explicit RestartGate(Steinberg::Vst::IComponentHandler* hostHandler) : host(hostHandler)
    {
        host->addRef();
        void* extended = nullptr;
        if (host->queryInterface(Steinberg::Vst::IComponentHandler2::iid, &extended) == Steinberg::kResultOk)
            host2 = static_cast<Steinberg::Vst::IComponentHandler2*>(extended);
    }

    // From now on, kParamValuesChanged requested on the calling thread is not passed on.
    void dropValueChangesOnThisThread() { droppingThread.store(std::this_thread::get_id()); }
    void stopDropping() { droppingThread.store(std::thread::id()); }

    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        if (droppingThread.load() == std::this_thread::get_id())
            flags &= ~Steinberg::Vst::kParamValuesChanged;
        return flags != 0 ? host->restartComponent(flags) : Steinberg::kResultOk;
    }

    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        return host->beginEdit(id);
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id,
                                              Steinberg::Vst::ParamValue value) override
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

  private:
    ~RestartGate() override
    {
        if (host2 != nullptr)
            host2->release();
        host->release();
    }

    Steinberg::Vst::IComponentHandler* host = nullptr;
    Steinberg::Vst::IComponentHandler2* host2 = nullptr;
    std::atomic<std::thread::id> droppingThread{};
};
} // namespace Vst3Controller
