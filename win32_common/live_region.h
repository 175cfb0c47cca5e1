#pragma once

#include "scoped_handles.h"

#include <windows.h>

#include <memory>

struct IAccPropServices;

namespace win32 {

// Has screen readers speak a control's text when it changes, without the keyboard focus moving
// to it: the control is made a polite live region, as Narrator and NVDA expect of a text that
// changes away from the focus, and each change is told as a live-region change and a name change
// (for readers that know no live regions). Making the live region takes COM and the accessibility
// library, so it waits until a screen reader is running: a program started without one loads
// neither. The live setting is kept with the control's window, and goes with it.
class LiveRegion
{
public:
    LiveRegion() = default;
    LiveRegion(const LiveRegion&) = delete;
    LiveRegion& operator=(const LiveRegion&) = delete;

    // Tells screen readers that the text of `control`, always the same one, has changed.
    void changed(HWND control);

private:
    struct Release
    {
        void operator()(IAccPropServices* properties) const;
    };

    void makelive(HWND control);

    bool tried_ = false;
    // COM, once started on the window's thread for the live region, stays for the thread's life.
    ScopedModule ole32_;
    std::unique_ptr<IAccPropServices, Release> properties_;
};

} // namespace win32
