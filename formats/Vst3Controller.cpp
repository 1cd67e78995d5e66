// The framework's edit controller, wrapped so that taking a component state never deadlocks a host
// that cannot be called back from inside it (Ardour, known by the name it gives the plug-in): there
// the kParamValuesChanged restart the framework requests inside setComponentState is dropped, other
// hosts get it, and every host gets kResultOk once the values are taken. Everything else goes to the
// framework's controller unchanged. Why: formats/FRAMEWORK-FIXES.md, V-3.

#include "Vst3Controller.h"

#include <cstring>
#include <vector>

#include <pluginterfaces/vst/ivstchannelcontextinfo.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivsthostapplication.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <pluginterfaces/vst/ivstunits.h>

#include "Vst3RefCounted.h"
#include "Vst3RestartGate.h"

namespace Vst3Controller
{
namespace
{
using namespace Steinberg;
using Vst::ChannelContext::IInfoListener;

// One interface of the framework's controller, as the wrapper holds it; null when the
// controller does not have it.
template <typename Interface> Interface* interfaceOf(FUnknown& object)
{
    // queryInterface hands back a counted reference, so the caller owns what this returns and must
    // release it. The static_cast from void* relies on the pointer having been stored as an
    // Interface*.
    void* found = nullptr;
    return object.queryInterface(Interface::iid, &found) == kResultOk ? static_cast<Interface*>(found)
                                                                      : nullptr;
}

// Whether a host name starts with `prefix`, letters compared without case (ASCII).
bool startsWith(const Vst::String128 name, const char* prefix)
{
    // Both sides are widened to int first, as the name holds 16-bit characters and the prefix
    // 8-bit ones. 'A' (65) becomes 'a' (97); anything outside A to Z compares as it is.
    const auto lower = [](int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; };
    // The prefix's terminator ends the loop, so "Ardour 8" matches "Ardour". A shorter name such
    // as "Ard" fails at index 3, where its own terminator is compared with 'o', so nothing after
    // that terminator is read.
    for (int i = 0; prefix[i] != 0; ++i)
        if (lower(name[i]) != lower(prefix[i]))
            return false;
    return true;
}

// Whether the host the controller is initialised in reads the controller's values itself after a
// successful setComponentState and cannot take a restart request inside it: Ardour, which names
// itself "Ardour" (its HostApplication::getName gives PROGRAM_NAME).
bool rereadsValuesAndCannotBeCalledBack(FUnknown* context)
{
    // A null context, or one without IHostApplication, counts as a host that can be called back,
    // which leaves restart requests untouched.
    auto* const host = context != nullptr ? interfaceOf<Vst::IHostApplication>(*context) : nullptr;
    if (host == nullptr)
        return false;
    Vst::String128 name{};
    const bool named = host->getName(name) == kResultOk;
    // Gives back the reference interfaceOf obtained. The name is already in the local buffer, so
    // the host object is not needed for the comparison.
    host->release();
    return named && startsWith(name, "Ardour");
}

// Each pointer to the framework's controller is either null or a reference the wrapper owns until
// its destructor. queryInterface offers an optional interface of the wrapper only when the
// matching pointer is set, and the plain forwarders rely on that instead of checking for null. All
// the interface bases share the one counter in Vst3RefCounted.
class WrappedController final
    : public Vst3RefCounted<Vst::IEditController, Vst::IEditController2, Vst::IConnectionPoint,
                            Vst::IMidiMapping, Vst::IUnitInfo, IInfoListener>
{
  public:
    // Takes over the caller's reference to `framework`.
    explicit WrappedController(Vst::IEditController* framework)
        : inner(framework), inner2(interfaceOf<Vst::IEditController2>(*framework)),
          connection(interfaceOf<Vst::IConnectionPoint>(*framework)),
          midiMapping(interfaceOf<Vst::IMidiMapping>(*framework)),
          units(interfaceOf<Vst::IUnitInfo>(*framework)),
          channelContext(interfaceOf<IInfoListener>(*framework))
    {
    }

    // A copy would hold the same raw pointers without having counted them, and both destructors
    // would release them.
    WrappedController(const WrappedController&) = delete;
    WrappedController& operator=(const WrappedController&) = delete;

    tresult PLUGIN_API setComponentState(IBStream* state) override
    {
        // Dropping needs both a host of that kind and a handler. Without a handler there is no
        // gate, and the state goes straight to the framework. The local copy also makes sure that
        // the gate told to drop is the one told to stop, even if the handler is replaced during
        // the call.
        auto* const dropping = hostCannotBeCalledBack ? gate : nullptr;
        if (dropping != nullptr)
        {
            // Keeps this gate alive until stopDropping has run, independently of the wrapper's own
            // reference to it.
            dropping->addRef();
            // The gate compares thread IDs, so a restart requested by another thread during the
            // call still reaches the host. Other flags requested on this thread get through too,
            // as only the kParamValuesChanged bit is cleared.
            dropping->dropValueChangesOnThisThread();
        }
        const auto result = inner->setComponentState(state);
        if (dropping != nullptr)
        {
            dropping->stopDropping();
            dropping->release();
        }
        // With a connection in place, kNotImplemented is reported as success. Without one it is
        // returned as it is, and so is every other result.
        return result == kNotImplemented && connected ? kResultOk : result;
    }

    tresult PLUGIN_API setComponentHandler(Vst::IComponentHandler* handler) override
    {
        // The new gate starts with a count of one, which is the wrapper's reference. A null
        // handler, with which a host takes its handler away, is passed on as null, since
        // RestartGate calls addRef on its host handler at once.
        auto* const newGate = handler != nullptr ? new RestartGate(handler) : nullptr;
        const auto result = inner->setComponentHandler(newGate);
        // Comes after the framework has been given the new gate, so the old one is retired once it
        // has been replaced there.
        replaceGate(newGate);
        return result;
    }

    tresult PLUGIN_API terminate() override
    {
        // Retiring the gate does not release it, so the framework can still use its handler while
        // it terminates. A setComponentState after this finds no gate and drops nothing.
        replaceGate(nullptr);
        return inner->terminate();
    }

    tresult PLUGIN_API connect(IConnectionPoint* other) override
    {
        const auto result = connection != nullptr ? connection->connect(other) : kNotImplemented;
        // Once set, the flag survives a later connect that fails; disconnect clears it.
        // setComponentState reads it to choose its result.
        connected = connected || result == kResultOk;
        return result;
    }

    tresult PLUGIN_API disconnect(IConnectionPoint* other) override
    {
        // Cleared whatever the framework answers and whichever peer is named, so from here
        // setComponentState passes kNotImplemented on again.
        connected = false;
        return connection != nullptr ? connection->disconnect(other) : kNotImplemented;
    }

    tresult PLUGIN_API notify(Vst::IMessage* message) override
    {
        return connection != nullptr ? connection->notify(message) : kNotImplemented;
    }

    tresult PLUGIN_API initialize(FUnknown* context) override
    {
        // Decided once per initialize and kept, so setComponentState need not query the host
        // again. Until then the flag is false and no request is dropped.
        hostCannotBeCalledBack = rereadsValuesAndCannotBeCalledBack(context);
        return inner->initialize(context);
    }
    tresult PLUGIN_API setState(IBStream* state) override { return inner->setState(state); }
    tresult PLUGIN_API getState(IBStream* state) override { return inner->getState(state); }
    int32 PLUGIN_API getParameterCount() override { return inner->getParameterCount(); }
    tresult PLUGIN_API getParameterInfo(int32 index, Vst::ParameterInfo& info) override
    {
        return inner->getParameterInfo(index, info);
    }
    tresult PLUGIN_API getParamStringByValue(Vst::ParamID id, Vst::ParamValue value,
                                             Vst::String128 text) override
    {
        return inner->getParamStringByValue(id, value, text);
    }
    tresult PLUGIN_API getParamValueByString(Vst::ParamID id, Vst::TChar* text,
                                             Vst::ParamValue& value) override
    {
        return inner->getParamValueByString(id, text, value);
    }
    Vst::ParamValue PLUGIN_API normalizedParamToPlain(Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->normalizedParamToPlain(id, value);
    }
    Vst::ParamValue PLUGIN_API plainParamToNormalized(Vst::ParamID id, Vst::ParamValue plain) override
    {
        return inner->plainParamToNormalized(id, plain);
    }
    Vst::ParamValue PLUGIN_API getParamNormalized(Vst::ParamID id) override
    {
        return inner->getParamNormalized(id);
    }
    tresult PLUGIN_API setParamNormalized(Vst::ParamID id, Vst::ParamValue value) override
    {
        return inner->setParamNormalized(id, value);
    }
    IPlugView* PLUGIN_API createView(FIDString name) override { return inner->createView(name); }

    // inner2 is not checked here: a host gets an IEditController2 pointer from queryInterface only
    // when inner2 is set. The same holds for midiMapping, units and channelContext below.
    tresult PLUGIN_API setKnobMode(Vst::KnobMode mode) override { return inner2->setKnobMode(mode); }
    tresult PLUGIN_API openHelp(TBool onlyCheck) override { return inner2->openHelp(onlyCheck); }
    tresult PLUGIN_API openAboutBox(TBool onlyCheck) override { return inner2->openAboutBox(onlyCheck); }

    tresult PLUGIN_API getMidiControllerAssignment(int32 bus, int16 channel, Vst::CtrlNumber number,
                                                   Vst::ParamID& id) override
    {
        return midiMapping->getMidiControllerAssignment(bus, channel, number, id);
    }

    int32 PLUGIN_API getUnitCount() override { return units->getUnitCount(); }
    tresult PLUGIN_API getUnitInfo(int32 index, Vst::UnitInfo& info) override
    {
        return units->getUnitInfo(index, info);
    }
    int32 PLUGIN_API getProgramListCount() override { return units->getProgramListCount(); }
    tresult PLUGIN_API getProgramListInfo(int32 index, Vst::ProgramListInfo& info) override
    {
        return units->getProgramListInfo(index, info);
    }
    tresult PLUGIN_API getProgramName(Vst::ProgramListID list, int32 program, Vst::String128 name) override
    {
        return units->getProgramName(list, program, name);
    }
    tresult PLUGIN_API getProgramInfo(Vst::ProgramListID list, int32 program, Vst::CString attribute,
                                      Vst::String128 value) override
    {
        return units->getProgramInfo(list, program, attribute, value);
    }
    tresult PLUGIN_API hasProgramPitchNames(Vst::ProgramListID list, int32 program) override
    {
        return units->hasProgramPitchNames(list, program);
    }
    tresult PLUGIN_API getProgramPitchName(Vst::ProgramListID list, int32 program, int16 pitch,
                                           Vst::String128 name) override
    {
        return units->getProgramPitchName(list, program, pitch, name);
    }
    Vst::UnitID PLUGIN_API getSelectedUnit() override { return units->getSelectedUnit(); }
    tresult PLUGIN_API selectUnit(Vst::UnitID unit) override { return units->selectUnit(unit); }
    tresult PLUGIN_API getUnitByBus(Vst::MediaType type, Vst::BusDirection direction, int32 bus,
                                    int32 channel, Vst::UnitID& unit) override
    {
        return units->getUnitByBus(type, direction, bus, channel, unit);
    }
    tresult PLUGIN_API setUnitProgramData(int32 listOrUnit, int32 program, IBStream* data) override
    {
        return units->setUnitProgramData(listOrUnit, program, data);
    }

    tresult PLUGIN_API setChannelContextInfos(Vst::IAttributeList* list) override
    {
        return channelContext->setChannelContextInfos(list);
    }

    // The interfaces listed here must lead to the wrapper, or a host could reach the framework's
    // controller directly and bypass setComponentState and the gate. An interface not listed, or
    // one whose pointer is null, is left to the framework's controller, which then answers with
    // its own object and its own count.
    tresult PLUGIN_API queryInterface(const TUID iid, void** obj) override
    {
        using FUnknownPrivate::iidEqual;
        const auto is = [&](const TUID candidate, bool present)
        { return present && iidEqual(iid, candidate); };
        // The wrapper has one FUnknown base per interface, so a plain cast to FUnknown would be
        // ambiguous. Going through IEditController gives the same address each time, which
        // COM-style identity comparisons depend on.
        if (is(FUnknown::iid, true) || is(IPluginBase::iid, true) || is(Vst::IEditController::iid, true))
            *obj = static_cast<Vst::IEditController*>(this);
        else if (is(Vst::IEditController2::iid, inner2 != nullptr))
            *obj = static_cast<Vst::IEditController2*>(this);
        else if (is(Vst::IConnectionPoint::iid, connection != nullptr))
            *obj = static_cast<Vst::IConnectionPoint*>(this);
        else if (is(Vst::IMidiMapping::iid, midiMapping != nullptr))
            *obj = static_cast<Vst::IMidiMapping*>(this);
        else if (is(Vst::IUnitInfo::iid, units != nullptr))
            *obj = static_cast<Vst::IUnitInfo*>(this);
        else if (is(IInfoListener::iid, channelContext != nullptr))
            *obj = static_cast<IInfoListener*>(this);
        else
            return inner->queryInterface(iid, obj);
        // Counts the reference for the pointers set above. The fallback has already returned by
        // then, as the framework's object counts what it hands out itself.
        addRef();
        return kResultOk;
    }

  private:
    // Private, so the wrapper cannot be deleted directly or placed on the stack; it goes when
    // release brings the count to zero.
    ~WrappedController() override
    {
        // The casts give the list one common element type, as the pointers belong to unrelated
        // interfaces.
        for (FUnknown* held : {static_cast<FUnknown*>(inner2), static_cast<FUnknown*>(connection),
                               static_cast<FUnknown*>(midiMapping), static_cast<FUnknown*>(units),
                               static_cast<FUnknown*>(channelContext)})
            if (held != nullptr)
                held->release();
        // Must come before the gates are released, because the framework's controller may use its
        // handler until it is gone.
        inner->release();
        // Moves the current gate, if there is one, into retiredGates, so the loop below releases
        // all gates alike.
        replaceGate(nullptr);
        for (auto* retired : retiredGates)
            retired->release();
    }

    // The gate the framework's controller now uses. The ones before it stay until the wrapper
    // goes, after the framework's controller: its message thread may still be calling one.
    void replaceGate(RestartGate* newGate)
    {
        // After handlers A and B and then terminate, retiredGates holds the gates of A and B and
        // gate is null. The list grows with each handler change and is emptied by the destructor
        // alone.
        if (gate != nullptr)
            retiredGates.push_back(gate);
        gate = newGate;
    }

    // Set from the constructor's argument and used without a null check, so the constructor must
    // be given a valid controller.
    Vst::IEditController* inner = nullptr;
    Vst::IEditController2* inner2 = nullptr;
    Vst::IConnectionPoint* connection = nullptr;
    Vst::IMidiMapping* midiMapping = nullptr;
    Vst::IUnitInfo* units = nullptr;
    IInfoListener* channelContext = nullptr;
    // Null before the first setComponentHandler, after a null handler and after terminate.
    RestartGate* gate = nullptr;
    std::vector<RestartGate*> retiredGates;
    bool connected = false;
    bool hostCannotBeCalledBack = false;
};
} // namespace

bool isFrameworkController(IPluginFactory& framework, FIDString cid)
{
    for (int32 index = 0; index < framework.countClasses(); ++index)
    {
        PClassInfo info;
        // Class IDs are 16 raw bytes that may contain zeros, hence memcmp over sizeof(TUID) rather
        // than a string comparison. An entry the factory fails to describe is skipped, and the
        // first entry with this ID decides the answer by its category.
        if (framework.getClassInfo(index, &info) == kResultOk &&
            std::memcmp(info.cid, cid, sizeof(TUID)) == 0)
            return std::strcmp(info.category, kVstComponentControllerClass) == 0;
    }
    // An unknown ID ends here, and CorvaneFactory::createInstance then leaves it to the
    // framework's factory.
    return false;
}

tresult createWrapped(IPluginFactory& framework, FIDString cid, FIDString queryIid, void** obj)
{
    void* created = nullptr;
    // Asks for IEditController whatever the host requested, because the wrapper is built around
    // that interface. The host's queryIid is answered from the wrapper afterwards.
    const auto result = framework.createInstance(cid, Vst::IEditController::iid, &created);
    if (result != kResultOk || created == nullptr)
    {
        *obj = nullptr;
        // A success code that came without an object becomes kResultFalse, so the caller does not
        // take the null in *obj for a created controller.
        return result != kResultOk ? result : kResultFalse;
    }
    // The reference from createInstance passes to the wrapper, so it is not released here.
    auto* const wrapped = new WrappedController(static_cast<Vst::IEditController*>(created));
    const auto answer = wrapped->queryInterface(queryIid, obj);
    // Drops the creator's reference. If the wrapper answered the query, its count goes from 1 to 2
    // and back to 1, which is the host's. If the query failed, it reaches 0 here, and the wrapper
    // goes along with its references to the framework's controller.
    wrapped->release();
    return answer;
}
} // namespace Vst3Controller
