// Takes the place of dxgi.dll's CreateDXGIFactory for the code linked with it: the framework's
// Windows peers pace repaints by a display's vertical blank and use the factory unchecked, so where
// none can be made opening the editor crashes, and where no output waits for a vertical blank the
// windows never repaint. Returns the system's factory when one of its outputs waits for its vertical
// blank, else one of the desktop's monitors with a 60 Hz tick (formats/FRAMEWORK-FIXES.md, W-1).

#include <windows.h>

#include <dxgi.h>

#include <atomic>
#include <vector>

namespace
{
using CreateFactoryFunction = HRESULT(WINAPI*)(REFIID, void**);

// IUnknown for one interface: reference counting and QueryInterface for IUnknown, IDXGIObject
// and the interface itself.
template <typename Interface> class ComObject : public Interface
{
  public:
    virtual ~ComObject() = default;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override
    {
        if (object == nullptr)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == __uuidof(IDXGIObject) || iid == __uuidof(Interface))
        {
            AddRef();
            *object = static_cast<Interface*>(this);
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }

    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }

    ULONG STDMETHODCALLTYPE Release() override
    {
        const auto remaining = --references;
        if (remaining == 0)
            delete this;
        return remaining;
    }

    // IDXGIObject: no private data and no parent.
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID, UINT, const void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID, const IUnknown*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID, UINT*, void*) override { return DXGI_ERROR_NOT_FOUND; }
    HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override
    {
        if (parent != nullptr)
            *parent = nullptr;
        return E_NOINTERFACE;
    }

  private:
    std::atomic<ULONG> references{1};
};

// Answers an enumeration call (EnumOutputs, EnumAdapters) as DXGI does: the item made by `make`
// where the index names one, else DXGI_ERROR_NOT_FOUND and a null item.
template <typename Interface, typename Make> HRESULT enumerated(Interface** item, bool exists, Make make)
{
    if (item == nullptr)
        return E_INVALIDARG;
    *item = exists ? make() : nullptr;
    return exists ? S_OK : DXGI_ERROR_NOT_FOUND;
}

BOOL CALLBACK collectMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM monitors)
{
    reinterpret_cast<std::vector<HMONITOR>*>(monitors)->push_back(monitor);
    return TRUE;
}

std::vector<HMONITOR> desktopMonitors()
{
    std::vector<HMONITOR> monitors;
    EnumDisplayMonitors(nullptr, nullptr, collectMonitor, reinterpret_cast<LPARAM>(&monitors));
    return monitors;
}

// One monitor of the desktop, with a steady 60 Hz tick for its vertical blank.
class MonitorOutput final : public ComObject<IDXGIOutput>
{
  public:
    explicit MonitorOutput(HMONITOR monitorToUse) : monitor(monitorToUse) {}

    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* description) override
    {
        if (description == nullptr)
            return E_INVALIDARG;
        MONITORINFOEXW info{};
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoW(monitor, &info))
            return DXGI_ERROR_NOT_FOUND;
        *description = {};
        static_assert(sizeof(description->DeviceName) == sizeof(info.szDevice));
        memcpy(description->DeviceName, info.szDevice, sizeof(info.szDevice));
        description->DesktopCoordinates = info.rcMonitor;
        description->AttachedToDesktop = TRUE;
        description->Rotation = DXGI_MODE_ROTATION_IDENTITY;
        description->Monitor = monitor;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE WaitForVBlank() override
    {
        constexpr DWORD frameMilliseconds = 1000 / 60;
        Sleep(frameMilliseconds);
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetDisplayModeList(DXGI_FORMAT, UINT, UINT*, DXGI_MODE_DESC*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE FindClosestMatchingMode(const DXGI_MODE_DESC*, DXGI_MODE_DESC*,
                                                      IUnknown*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE TakeOwnership(IUnknown*, BOOL) override { return DXGI_ERROR_UNSUPPORTED; }
    void STDMETHODCALLTYPE ReleaseOwnership() override {}
    HRESULT STDMETHODCALLTYPE GetGammaControlCapabilities(DXGI_GAMMA_CONTROL_CAPABILITIES*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE SetGammaControl(const DXGI_GAMMA_CONTROL*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE GetGammaControl(DXGI_GAMMA_CONTROL*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE SetDisplaySurface(IDXGISurface*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetDisplaySurfaceData(IDXGISurface*) override { return DXGI_ERROR_UNSUPPORTED; }
    HRESULT STDMETHODCALLTYPE GetFrameStatistics(DXGI_FRAME_STATISTICS*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }

  private:
    HMONITOR monitor;
};

// The desktop as one adapter: output i is monitor i, enumerated afresh on every call so that
// monitors added or removed since are seen.
class DesktopAdapter final : public ComObject<IDXGIAdapter>
{
  public:
    HRESULT STDMETHODCALLTYPE EnumOutputs(UINT index, IDXGIOutput** output) override
    {
        const auto monitors = desktopMonitors();
        return enumerated(output, index < monitors.size(),
                          [&] { return new MonitorOutput(monitors[index]); });
    }

    HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* description) override
    {
        if (description == nullptr)
            return E_INVALIDARG;
        *description = {};
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE CheckInterfaceSupport(REFGUID, LARGE_INTEGER*) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
};

class DesktopFactory final : public ComObject<IDXGIFactory>
{
  public:
    HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        return enumerated(adapter, index == 0, [] { return new DesktopAdapter(); });
    }

    HRESULT STDMETHODCALLTYPE MakeWindowAssociation(HWND, UINT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetWindowAssociation(HWND* window) override
    {
        if (window == nullptr)
            return E_INVALIDARG;
        *window = nullptr;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE CreateSwapChain(IUnknown*, DXGI_SWAP_CHAIN_DESC*, IDXGISwapChain**) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
    HRESULT STDMETHODCALLTYPE CreateSoftwareAdapter(HMODULE, IDXGIAdapter**) override
    {
        return DXGI_ERROR_UNSUPPORTED;
    }
};

// True when an output of the factory is attached to the desktop and tells its vertical blank.
// Wine, for one, lists outputs whose WaitForVBlank fails at once, which would leave the
// framework's windows without repaints.
bool hasWorkingOutput(IDXGIFactory& factory)
{
    bool found = false;
    IDXGIAdapter* adapter = nullptr;
    for (UINT a = 0; !found && factory.EnumAdapters(a, &adapter) == S_OK; ++a)
    {
        IDXGIOutput* output = nullptr;
        for (UINT o = 0; !found && adapter->EnumOutputs(o, &output) == S_OK; ++o)
        {
            DXGI_OUTPUT_DESC description{};
            found = SUCCEEDED(output->GetDesc(&description)) && description.AttachedToDesktop &&
                    output->WaitForVBlank() == S_OK;
            output->Release();
        }
        adapter->Release();
    }
    return found;
}

// The system's factory, or nullptr when dxgi.dll is missing, cannot make one or has no output
// that serves the framework.
IDXGIFactory* createSystemFactory()
{
    // Loaded once and kept: the factories it makes run its code for as long as they live.
    static const HMODULE dxgi = LoadLibraryW(L"dxgi.dll");
    if (dxgi == nullptr)
        return nullptr;
    const auto create = reinterpret_cast<CreateFactoryFunction>(
        reinterpret_cast<void*>(GetProcAddress(dxgi, "CreateDXGIFactory")));
    IDXGIFactory* factory = nullptr;
    if (create == nullptr || FAILED(create(__uuidof(IDXGIFactory), reinterpret_cast<void**>(&factory))) ||
        factory == nullptr)
        return nullptr;
    if (hasWorkingOutput(*factory))
        return factory;
    factory->Release();
    return nullptr;
}
} // namespace

extern "C" HRESULT WINAPI CreateDXGIFactory(REFIID iid, void** factory)
{
    if (factory == nullptr)
        return E_INVALIDARG;
    *factory = nullptr;

    IDXGIFactory* created = createSystemFactory();
    if (created == nullptr)
        created = new DesktopFactory();
    const auto result = created->QueryInterface(iid, factory);
    created->Release();
    return result;
}
