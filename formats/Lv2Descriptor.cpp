// The LV2 module's entry points: the framework's LV2 plug-in and UI, with the parts of the LV2
// contract its wrapper leaves out added around them: activation prepares and releases the processor,
// the parameters are control input ports ("Bypass" is lv2:enabled), changes made inside the plug-in
// reach the host as port writes, the host's integer options are read in every size, and the UI's
// window tells suil its real size limits. Each is an entry in formats/FRAMEWORK-FIXES.md (L-1 to
// L-4, L-8, L-9). The exported lv2_descriptor and lv2ui_descriptor below are the module's only ones;
// the framework's are compiled under other names (formats/CMakeLists.txt).

#undef lv2_descriptor
#undef lv2ui_descriptor
#undef createPluginFilter

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "Lv2ControlPorts.h"
#include "Lv2HostOptions.h"
#include "Lv2UiWindowSize.h"
#include "PluginEditor.h"
#include "PluginProcessor.h"

extern "C"
{
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
}

extern "C" const LV2_Descriptor* juceLv2Descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* juceLv2uiDescriptor(uint32_t index);

namespace
{
// The processor the framework's wrapper created last on this thread, taken by the instantiate()
// that caused its creation.
thread_local juce::AudioProcessor* processorBeingWrapped = nullptr;
} // namespace

namespace
{
// The processor as the framework's LV2 wrapper sees it: without a bypass parameter. Told of one, the
// wrapper would write it on every block (notifying every listener and the host each time); told of
// none, it leaves the lv2:enabled port to the instance here, which carries it to "Bypass", the
// plug-in's own soft, latency-aligned bypass.
class Lv2WrappedProcessor final : public AudioPluginAudioProcessor
{
  public:
    Lv2WrappedProcessor() : AudioPluginAudioProcessor(&AudioPluginAudioProcessorEditor::create) {}
    juce::AudioProcessorParameter* getBypassParameter() const override { return nullptr; }
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE corvaneCreateLv2Processor()
{
    auto* processor = new Lv2WrappedProcessor();
    processorBeingWrapped = processor;
    return processor;
}

namespace
{
const LV2_Descriptor& framework()
{
    return *juceLv2Descriptor(0);
}
const LV2UI_Descriptor& frameworkUi()
{
    return *juceLv2uiDescriptor(0);
}

// Threads: instantiate/activate/deactivate/state calls on the host's instantiation thread (never
// during run()), run() on the audio thread; `applied` and `reported` are shared with the UI thread.
struct Instance
{
    LV2_Handle inner = nullptr;
    juce::AudioProcessor* processor = nullptr;
    bool released = false;

    std::vector<juce::RangedAudioParameter*> parameters;
    std::vector<uint32_t> portIndices;
    std::vector<const float*> controlPorts;
    // The port values last applied, the plain values the parameters took from them, and the
    // port values the UI last reported to the host (which come back as port values).
    std::vector<float> portValues;
    std::unique_ptr<std::atomic<float>[]> applied;
    std::unique_ptr<std::atomic<float>[]> reported;

    bool init()
    {
        for (auto* parameter : processor->getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            if (ranged == nullptr)
                return false;
            parameters.push_back(ranged);
        }
        for (const int index : Lv2ControlPorts::portIndices(*processor))
            portIndices.push_back((uint32_t)index);
        controlPorts.assign(parameters.size(), nullptr);
        portValues.assign(parameters.size(), std::numeric_limits<float>::quiet_NaN());
        applied = std::make_unique<std::atomic<float>[]>(parameters.size());
        reported = std::make_unique<std::atomic<float>[]>(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            applied[i] = plainValue(i);
            reported[i] = std::numeric_limits<float>::quiet_NaN();
        }
        return true;
    }

    float plainValue(size_t i) const noexcept
    {
        return parameters[i]->convertFrom0to1(parameters[i]->getValue());
    }

    // The parameter carried by a port, or -1 for the framework's own ports.
    int parameterOfPort(uint32_t port) const noexcept
    {
        for (size_t i = 0; i < portIndices.size(); ++i)
            if (portIndices[i] == port)
                return (int)i;
        return -1;
    }

    // Audio thread: the host's port values win over the parameters whenever they change, so a
    // restored state agrees with the ports the host restored beside it.
    void applyChangedPorts() noexcept
    {
        for (size_t i = 0; i < parameters.size(); ++i)
        {
            if (controlPorts[i] == nullptr)
                continue;
            const float value = *controlPorts[i];
            if (value == portValues[i])
                continue;
            portValues[i] = value;
            // The echo of what the UI reported: the parameter has it already, or has moved on
            // (a control being dragged) and must not be pulled back.
            auto* parameter = parameters[i];
            const float plain = Lv2ControlPorts::plainValue(*parameter, value);
            if (value == reported[i].load())
            {
                applied[i] = plain;
                continue;
            }
            const float normalised = parameter->convertTo0to1(plain);
            if (normalised != parameter->getValue())
                parameter->setValueNotifyingHost(normalised);
            applied[i] = plainValue(i);
        }
    }
};

Instance* instanceOf(LV2_Handle handle)
{
    return static_cast<Instance*>(handle);
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle,
                       const LV2_Feature* const* features)
{
    processorBeingWrapped = nullptr;
    const Lv2HostOptions options(features);
    if (!options.blockLengthUsable())
        return nullptr;
    auto inner = framework().instantiate(&framework(), rate, bundle, options.forFramework());
    if (inner == nullptr)
        return nullptr;

    auto instance = std::make_unique<Instance>();
    instance->inner = inner;
    instance->processor = processorBeingWrapped;
    processorBeingWrapped = nullptr;
    if (instance->processor == nullptr || !instance->init())
    {
        framework().cleanup(inner);
        return nullptr;
    }
    return instance.release();
}

void connectPort(LV2_Handle handle, uint32_t port, void* data)
{
    auto* instance = instanceOf(handle);
    if (const int parameter = instance->parameterOfPort(port); parameter >= 0)
        instance->controlPorts[(size_t)parameter] = static_cast<const float*>(data);
    else
        framework().connect_port(instance->inner, port, data);
}

void activate(LV2_Handle handle)
{
    auto* instance = instanceOf(handle);
    if (instance->released)
    {
        auto& processor = *instance->processor;
        const juce::ScopedLock lock(processor.getCallbackLock());
        processor.prepareToPlay(processor.getSampleRate(), processor.getBlockSize());
        instance->released = false;
    }
    framework().activate(instance->inner);
}

void run(LV2_Handle handle, uint32_t sampleCount)
{
    auto* instance = instanceOf(handle);
    instance->applyChangedPorts();
    framework().run(instance->inner, sampleCount);
}

void deactivate(LV2_Handle handle)
{
    auto* instance = instanceOf(handle);
    framework().deactivate(instance->inner);
    auto& processor = *instance->processor;
    const juce::ScopedLock lock(processor.getCallbackLock());
    processor.releaseResources();
    instance->released = true;
}

void cleanup(LV2_Handle handle)
{
    std::unique_ptr<Instance> instance(instanceOf(handle));
    framework().cleanup(instance->inner);
}

const LV2_State_Interface* frameworkState()
{
    return static_cast<const LV2_State_Interface*>(framework().extension_data(LV2_STATE__interface));
}

LV2_State_Status saveState(LV2_Handle handle, LV2_State_Store_Function store, LV2_State_Handle state,
                           uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState()->save(instanceOf(handle)->inner, store, state, flags, features);
}

LV2_State_Status restoreState(LV2_Handle handle, LV2_State_Retrieve_Function retrieve, LV2_State_Handle state,
                              uint32_t flags, const LV2_Feature* const* features)
{
    return frameworkState()->restore(instanceOf(handle)->inner, retrieve, state, flags, features);
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface state{saveState, restoreState};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &state;
    return framework().extension_data(uri);
}

using Lv2Ui::UiWindowSize;

// What one open UI has told the host. Threads: the host's UI thread only.
struct UiLink
{
    Instance* instance = nullptr;
    LV2UI_Write_Function write = nullptr;
    LV2UI_Controller controller = nullptr;
    std::vector<float> written;
    std::unique_ptr<UiWindowSize> size;

    // Reports values the plug-in took from inside (its window, its preset bar) as port writes.
    void reportInternalChanges()
    {
        if (instance == nullptr || write == nullptr)
            return;
        for (size_t i = 0; i < instance->parameters.size(); ++i)
        {
            const float value = instance->plainValue(i);
            if (value == instance->applied[i].load() || value == written[i])
                continue;
            written[i] = value;
            const float port = Lv2ControlPorts::portValue(*instance->parameters[i], value);
            instance->reported[i] = port;
            write(controller, instance->portIndices[i], sizeof(float), 0, &port);
        }
    }
};

std::map<LV2UI_Handle, UiLink>& uiLinks()
{
    static std::map<LV2UI_Handle, UiLink> links;
    return links;
}

// The framework's UI reaches the processor through the instance-access feature, which carries the
// host's handle: this module's instance, whose framework instance the UI gets instead.
LV2UI_Handle instantiateUi(const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    std::vector<const LV2_Feature*> forwarded;
    LV2_Feature instanceAccess{LV2_INSTANCE_ACCESS_URI, nullptr};
    LV2_Feature resize{LV2_UI__resize, nullptr};
    Instance* instance = nullptr;
    std::unique_ptr<UiWindowSize> size;
    for (auto* feature = features; feature != nullptr && *feature != nullptr; ++feature)
    {
        if (std::strcmp((*feature)->URI, LV2_INSTANCE_ACCESS_URI) == 0 && (*feature)->data != nullptr)
        {
            instance = instanceOf((*feature)->data);
            instanceAccess.data = instance->inner;
            forwarded.push_back(&instanceAccess);
        }
        else if (std::strcmp((*feature)->URI, LV2_UI__resize) == 0 && (*feature)->data != nullptr &&
                 static_cast<const LV2UI_Resize*>((*feature)->data)->ui_resize != nullptr)
        {
            size = std::make_unique<UiWindowSize>(*static_cast<const LV2UI_Resize*>((*feature)->data));
            size->setWidgetSlot(widget);
            resize.data = const_cast<LV2UI_Resize*>(size->feature());
            forwarded.push_back(&resize);
        }
        else
        {
            forwarded.push_back(*feature);
        }
    }
    forwarded.push_back(nullptr);

    auto ui = frameworkUi().instantiate(&frameworkUi(), pluginUri, bundle, write, controller, widget,
                                        forwarded.data());
    if (ui == nullptr)
        return ui;
    if (size != nullptr)
        size->keepWindowOfSlot();
    UiLink link{instance, write, controller, {}, std::move(size)};
    if (instance != nullptr)
        link.written.assign(instance->parameters.size(), std::numeric_limits<float>::quiet_NaN());
    uiLinks()[ui] = std::move(link);
    return ui;
}

void cleanupUi(LV2UI_Handle ui)
{
    uiLinks().erase(ui);
    frameworkUi().cleanup(ui);
}

int idleUi(LV2UI_Handle ui)
{
    const auto* idle =
        static_cast<const LV2UI_Idle_Interface*>(frameworkUi().extension_data(LV2_UI__idleInterface));
    const int result = idle != nullptr ? idle->idle(ui) : 0;
    if (auto link = uiLinks().find(ui); link != uiLinks().end())
    {
        link->second.reportInternalChanges();
        if (link->second.size != nullptr)
            link->second.size->refreshHints();
    }
    return result;
}

const void* uiExtensionData(const char* uri)
{
    static const LV2UI_Idle_Interface idle{idleUi};
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    return frameworkUi().extension_data(uri);
}
} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0 || juceLv2Descriptor(0) == nullptr)
        return nullptr;
    static const LV2_Descriptor descriptor{framework().URI, instantiate, connectPort,  activate, run,
                                           deactivate,      cleanup,     extensionData};
    return &descriptor;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    if (index != 0 || juceLv2uiDescriptor(0) == nullptr)
        return nullptr;
    static const LV2UI_Descriptor descriptor{frameworkUi().URI, instantiateUi, cleanupUi,
                                             frameworkUi().port_event, uiExtensionData};
    return &descriptor;
}
