#pragma once

#include <juce_core/juce_core.h>

#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>

#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "Vst3Library.h"

// The built VST3 module hosted by hand, without the framework's hosting, for what a host sees
// between its calls: the component and the edit controller created through the module's factory,
// initialised in a host application of a given name and connected to each other, with a component
// handler that records the plug-in's restart requests.
namespace RawVst3Host
{
using namespace Steinberg;

// A host object that lives on the test's stack, longer than the plug-in objects that hold it: it
// answers FUnknown and `Interface`, and counts no references.
template <typename Interface> class StackHostObject : public Interface
{
  public:
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(iid, FUnknown::iid) || FUnknownPrivate::iidEqual(iid, Interface::iid))
        {
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The host application the component and controller are initialised in; hosts tell plug-ins
// who they are by its name.
class NamedHost final : public StackHostObject<Vst::IHostApplication>
{
  public:
    explicit NamedHost(const char* hostName) : name(hostName) {}

    tresult PLUGIN_API getName(Vst::String128 text) override
    {
        juce::String(name).copyToUTF16(reinterpret_cast<juce::CharPointer_UTF16::CharType*>(text),
                                       sizeof(Vst::String128));
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }

  private:
    const char* name;
};

struct RestartCall
{
    int32 flags;
    bool duringSetComponentState;
    bool onHostThread;
};

// The host's component handler: records restart requests, accepts every edit.
class RecordingHandler final : public StackHostObject<Vst::IComponentHandler>
{
  public:
    tresult PLUGIN_API beginEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit(Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit(Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API restartComponent(int32 flags) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        calls.push_back({flags, insideSetComponentState, std::this_thread::get_id() == hostThread});
        return kResultOk;
    }

    std::vector<RestartCall> takeCalls()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(calls, {});
    }

    bool insideSetComponentState = false;

  private:
    const std::thread::id hostThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<RestartCall> calls;
};

template <typename Interface> Interface* queried(FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid, &found) != kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// The module's component and controller, created through its factory, initialised in the host and
// connected to each other directly, with the recording handler as the controller's component handler.
struct ConnectedPlugin
{
    ConnectedPlugin(Vst3Library& module, NamedHost& host, RecordingHandler& handler)
    {
        for (int32 index = 0; index < module.factory->countClasses() && component == nullptr; ++index)
        {
            PClassInfo info;
            if (module.factory->getClassInfo(index, &info) == kResultOk &&
                std::strcmp(info.category, kVstAudioEffectClass) == 0)
                module.factory->createInstance(info.cid, Vst::IComponent::iid, (void**)&component);
        }
        if (component == nullptr || component->initialize(&host) != kResultOk)
            return;
        TUID controllerClass;
        if (component->getControllerClassId(controllerClass) != kResultOk ||
            module.factory->createInstance(controllerClass, Vst::IEditController::iid, (void**)&controller) !=
                kResultOk ||
            controller->initialize(&host) != kResultOk)
            return;
        componentPoint = queried<Vst::IConnectionPoint>(component);
        controllerPoint = queried<Vst::IConnectionPoint>(controller);
        if (componentPoint == nullptr || controllerPoint == nullptr)
            return;
        componentPoint->connect(controllerPoint);
        controllerPoint->connect(componentPoint);
        ready = controller->setComponentHandler(&handler) == kResultOk;
    }

    ~ConnectedPlugin()
    {
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect(controllerPoint);
            controllerPoint->disconnect(componentPoint);
        }
        for (auto* point : {componentPoint, controllerPoint})
            if (point != nullptr)
                point->release();
        if (controller != nullptr)
        {
            controller->setComponentHandler(nullptr);
            controller->terminate();
            controller->release();
        }
        if (component != nullptr)
        {
            component->terminate();
            component->release();
        }
    }

    ConnectedPlugin(const ConnectedPlugin&) = delete;
    ConnectedPlugin& operator=(const ConnectedPlugin&) = delete;

    Vst::IComponent* component = nullptr;
    Vst::IEditController* controller = nullptr;
    Vst::IConnectionPoint* componentPoint = nullptr;
    Vst::IConnectionPoint* controllerPoint = nullptr;
    bool ready = false;
};

inline IPtr<MemoryStream> streamOf(const juce::MemoryBlock& bytes)
{
    auto stream = owned(new MemoryStream());
    int32 written = 0;
    stream->write(const_cast<void*>(bytes.getData()), (int32)bytes.getSize(), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    return stream;
}
} // namespace RawVst3Host
