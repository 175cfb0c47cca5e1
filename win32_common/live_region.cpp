#include "live_region.h"

#include "system_function.h"

#include <oleacc.h>

namespace win32 {

namespace {

// UI Automation's LiveSetting property, and its value for a region spoken once the reader has
// finished what it was saying.
constexpr GUID livesetting = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG polite = 1;
constexpr CLSID accpropservices = {
    0xb5f8350b, 0x0548, 0x48b1, {0xa6, 0xee, 0x88, 0xbd, 0x00, 0xb4, 0xa5, 0xe7}};
constexpr IID iaccpropservices = {
    0x6e26e776, 0x04f0, 0x495d, {0x80, 0xe4, 0x33, 0x30, 0x35, 0x2e, 0x31, 0x69}};

// EVENT_OBJECT_LIVEREGIONCHANGED, which readers heed from Windows 8 on; Windows 7 passes it on
// as any other event.
constexpr DWORD liveregionchanged = 0x8019;

bool screenreaderrunning()
{
    BOOL running = FALSE;
    return SystemParametersInfoW(SPI_GETSCREENREADER, 0, &running, 0) && running;
}

} // namespace

void LiveRegion::Release::operator()(IAccPropServices* properties) const
{
    properties->Release();
}

void LiveRegion::changed(HWND control)
{
    // A reader started after the program is found at the next change.
    if (!tried_ && screenreaderrunning())
        makelive(control);
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
    NotifyWinEvent(liveregionchanged, control, OBJID_CLIENT, CHILDID_SELF);
}

void LiveRegion::makelive(HWND control)
{
    tried_ = true;
    ole32_.reset(LoadLibraryExW(L"ole32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
    HRESULT(WINAPI * initialize)(void*, DWORD) = nullptr;
    HRESULT(WINAPI * create)(REFCLSID, IUnknown*, DWORD, REFIID, void**) = nullptr;
    if (!ole32_ || !findfunction(ole32_.get(), "CoInitializeEx", initialize) ||
        !findfunction(ole32_.get(), "CoCreateInstance", create))
        return;
    // A thread that already has COM in another model still makes the object.
    const HRESULT started = initialize(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(started) && started != RPC_E_CHANGED_MODE)
        return;
    void* properties = nullptr;
    if (FAILED(
            create(accpropservices, nullptr, CLSCTX_INPROC_SERVER, iaccpropservices, &properties)))
        return;
    properties_.reset(static_cast<IAccPropServices*>(properties));
    VARIANT value{};
    value.vt = VT_I4;
    value.lVal = polite;
    properties_->SetHwndProp(control, OBJID_CLIENT, CHILDID_SELF, livesetting, value);
}

} // namespace win32
