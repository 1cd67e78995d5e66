// The VST3 module's factory: the framework's factory (audio component and edit controller) with a
// third class appended, the plug-in compatibility object. Hosts use that object to learn which
// older class IDs this plug-in may replace in saved projects; Corvane replaces none. The edit
// controller it creates is the framework's inside the wrapper of Vst3Controller.cpp.
//
// The framework's own entry point is compiled under the name juceGetPluginFactory (see the build
// definitions), so the exported GetPluginFactory below is the only one in the module.

#undef GetPluginFactory

#include <cstring>

#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/vsttypes.h>

#include "Vst3Controller.h"
#include "Vst3RefCounted.h"

extern "C" Steinberg::IPluginFactory* PLUGIN_API juceGetPluginFactory();

namespace
{
using namespace Steinberg;

// The plug-in compatibility interface of later VST3 SDKs, declared here because the SDK copy that
// the framework carries predates it. Its IID is the one later SDKs declare.
class IPluginCompatibility : public FUnknown
{
  public:
    virtual tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) = 0;
    static const FUID iid;
};
DECLARE_CLASS_IID(IPluginCompatibility, 0x4AFD4B6A, 0x35D7C240, 0xA5C31414, 0xFB7D15E6)
DEF_CLASS_IID(IPluginCompatibility)

constexpr const char* compatibilityCategory = "Plugin Compatibility Class";
const FUID compatibilityClassId(0xABCDEF01, 0xC0DEF00D, JucePlugin_ManufacturerCode, JucePlugin_PluginCode);

class PluginCompatibility final : public Vst3RefCounted<IPluginCompatibility>
{
  public:
    tresult PLUGIN_API getCompatibilityJSON(IBStream* stream) override
    {
        if (stream == nullptr)
            return kInvalidArgument;

        // No older class is declared as replaceable by this one.
        static constexpr char json[] = "[]";
        int32 written = 0;
        return stream->write(const_cast<char*>(json), (int32)std::strlen(json), &written);
    }

    // FUnknown and IPluginCompatibility, as the SDK's macro answers them.
    tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override;
};
IMPLEMENT_QUERYINTERFACE(PluginCompatibility, IPluginCompatibility, IPluginCompatibility::iid)

class CorvaneFactory;

// Like the framework, hand out one factory for the module's life time and count its users: the
// factory goes when its last user releases it, and the next call makes a new one.
CorvaneFactory* moduleFactory = nullptr;

class CorvaneFactory final : public Vst3RefCounted<IPluginFactory3>
{
  public:
    explicit CorvaneFactory(IPluginFactory* frameworkFactory) : inner(frameworkFactory)
    {
        void* factory3 = nullptr;
        if (inner->queryInterface(IPluginFactory3::iid, &factory3) == kResultOk)
            inner3 = static_cast<IPluginFactory3*>(factory3);
    }

    ~CorvaneFactory() override
    {
        if (moduleFactory == this)
            moduleFactory = nullptr;
        if (inner3 != nullptr)
            inner3->release();
        inner->release();
    }

    tresult PLUGIN_API getFactoryInfo(PFactoryInfo* info) override { return inner->getFactoryInfo(info); }

    int32 PLUGIN_API countClasses() override { return frameworkClassCount() + 1; }

    tresult PLUGIN_API getClassInfo(int32 index, PClassInfo* info) override
    {
        return classInfoAt(
            index, info, [&] { return inner->getClassInfo(index, info); },
            [](PClassInfo& compatibility)
            {
                compatibility = PClassInfo(compatibilityTuid(), PClassInfo::kManyInstances,
                                           compatibilityCategory, JucePlugin_Name);
            });
    }

    tresult PLUGIN_API getClassInfo2(int32 index, PClassInfo2* info) override
    {
        return classInfoAt(
            index, info,
            [&] { return inner3 != nullptr ? inner3->getClassInfo2(index, info) : kNotImplemented; },
            [](PClassInfo2& compatibility) { compatibility = compatibilityInfo2(); });
    }

    tresult PLUGIN_API getClassInfoUnicode(int32 index, PClassInfoW* info) override
    {
        return classInfoAt(
            index, info,
            [&] { return inner3 != nullptr ? inner3->getClassInfoUnicode(index, info) : kNotImplemented; },
            [](PClassInfoW& compatibility) { compatibility.fromAscii(compatibilityInfo2()); });
    }

    tresult PLUGIN_API createInstance(FIDString cid, FIDString queryIid, void** obj) override
    {
        if (cid != nullptr && FUnknownPrivate::iidEqual(cid, compatibilityTuid()))
        {
            auto* compatibility = new PluginCompatibility();
            const auto result = compatibility->queryInterface(queryIid, obj);
            compatibility->release();
            return result;
        }
        if (cid != nullptr && Vst3Controller::isFrameworkController(*inner, cid))
            return Vst3Controller::createWrapped(*inner, cid, queryIid, obj);
        return inner->createInstance(cid, queryIid, obj);
    }

    tresult PLUGIN_API setHostContext(FUnknown* context) override
    {
        return inner3 != nullptr ? inner3->setHostContext(context) : kNotImplemented;
    }

    tresult PLUGIN_API queryInterface(const TUID queryIid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual(queryIid, FUnknown::iid) ||
            FUnknownPrivate::iidEqual(queryIid, IPluginFactory::iid) ||
            FUnknownPrivate::iidEqual(queryIid, IPluginFactory2::iid) ||
            FUnknownPrivate::iidEqual(queryIid, IPluginFactory3::iid))
        {
            addRef();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }

  private:
    int32 frameworkClassCount() { return inner->countClasses(); }

    // The framework's classes come first and are its to describe (`askFramework`); the
    // compatibility class follows them, described by `describeCompatibility`.
    template <typename Info, typename AskFramework, typename DescribeCompatibility>
    tresult classInfoAt(int32 index, Info* info, AskFramework askFramework,
                        DescribeCompatibility describeCompatibility)
    {
        if (index < frameworkClassCount())
            return askFramework();
        if (index != frameworkClassCount() || info == nullptr)
            return kInvalidArgument;

        describeCompatibility(*info);
        return kResultOk;
    }

    static const char8* compatibilityTuid()
    {
        return reinterpret_cast<const char8*>(compatibilityClassId.toTUID());
    }

    static PClassInfo2 compatibilityInfo2()
    {
        return PClassInfo2(compatibilityTuid(), PClassInfo::kManyInstances, compatibilityCategory,
                           JucePlugin_Name, 0, "", JucePlugin_Manufacturer, JucePlugin_VersionString,
                           kVstVersionString);
    }

    IPluginFactory* inner = nullptr;
    IPluginFactory3* inner3 = nullptr;
};
} // namespace

extern "C" SMTG_EXPORT_SYMBOL Steinberg::IPluginFactory* PLUGIN_API GetPluginFactory()
{
    if (moduleFactory == nullptr)
    {
        auto* frameworkFactory = juceGetPluginFactory();
        if (frameworkFactory == nullptr)
            return nullptr;
        moduleFactory = new CorvaneFactory(frameworkFactory);
        return moduleFactory;
    }

    moduleFactory->addRef();
    return moduleFactory;
}
