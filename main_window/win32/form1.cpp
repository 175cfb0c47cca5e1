#include "form1.h"

#include "win32_common/unicode.h"

#include <windowsx.h>

#include <chrono>
#include <cstring>
#include <iterator>

namespace win32 {

namespace {

constexpr wchar_t classname[] = L"Orlinde.Form1";
constexpr int clientwidth = 10065;
constexpr int clientheight = 3255;
constexpr look::Twips label1place{2280, 120, 5175, 735};
// Taller than the window on purpose: a long verse is cut off at the bottom edge.
constexpr look::Twips label2place{600, 720, 8535, 7455};

// Clipboard managers and remote-desktop helpers open the clipboard for a moment now and then: a
// copy waits for them about this long, looking again this often.
constexpr std::chrono::milliseconds clipboardpatience{500};
constexpr std::chrono::milliseconds clipboardretry{10};
constexpr char clipboardbusy[] =
    "The verse was not copied.\nAnother program is using the clipboard.";

} // namespace

bool Form1::inclient(POINT at) const
{
    RECT client;
    GetClientRect(handle(), &client);
    return PtInRect(&client, at) != 0;
}

Form1::Form1(orlinde::VerseSource& verses, Desktop desktop, const DpiCalls& dpicalls,
             MessageClock messagetime)
    : TopLevelWindow(dpicalls), desktop_(desktop), messagetime_(std::move(messagetime)),
      core_(verses, std::move(desktop), [this](const std::string& verse) { setverse(verse); })
{
    create(classname, L"Orlinde", look::windowstyle, createmenus(), clientwidth, clientheight);
    createlabels();
    createkeys();
    layout(dpi());
}

HMENU Form1::createmenus()
{
    const HMENU f = CreatePopupMenu();
    AppendMenuW(f, MF_STRING, addv, L"&Add Verse");
    AppendMenuW(f, MF_STRING, everses, L"&Edit Verses");
    const HMENU menubar = CreateMenu();
    AppendMenuW(menubar, MF_POPUP, reinterpret_cast<UINT_PTR>(f), L"&File");
    AppendMenuW(menubar, MF_STRING, qt, L"&quit");
    return menubar;
}

void Form1::createlabels()
{
    Label1 = look::createlabel(handle(), L"Orlinde", Ids::Label1, label1place, dpi());
    Label2 = look::createlabel(handle(), L"Label2", Ids::Label2, label2place, dpi());
}

// The keys a desktop user expects, beside the click: next verse, and copy the verse shown.
void Form1::createkeys()
{
    ACCEL keys[] = {
        {FVIRTKEY, VK_SPACE, nextverse},
        {FVIRTKEY, VK_RIGHT, nextverse},
        {FVIRTKEY, 'N', nextverse},
        {FVIRTKEY | FCONTROL, 'C', copyverse},
    };
    keys_.reset(CreateAcceleratorTableW(keys, static_cast<int>(std::size(keys))));
}

void Form1::layout(UINT dpi)
{
    paint().setdpi(dpi);
    versefont_ = look::labelfont(13.5, false, dpi);
    look::setfont(Label1, paint().heading(), false);
    look::setfont(Label2, versefont_.get(), false);
    look::place(Label1, label1place, dpi);
    look::place(Label2, label2place, dpi);
    look::sizewindow(handle(), clientwidth, clientheight, dpi, dpicalls());
}

void Form1::load()
{
    core_.load();
}

void Form1::show(int how)
{
    ShowWindow(handle(), how);
    SetForegroundWindow(handle());
    // The verse was set before the window was there to be read.
    spoken_.changed(Label2);
}

void Form1::hide()
{
    ShowWindow(handle(), SW_HIDE);
}

bool Form1::translatekeys(MSG& message)
{
    return message.hwnd == handle() && TranslateAcceleratorW(handle(), keys_.get(), &message);
}

void Form1::setverse(const std::string& verse)
{
    SetWindowTextW(Label2, widen(verse).c_str());
    spoken_.changed(Label2);
}

void Form1::copy()
{
    const std::wstring verse = windowtext(Label2);
    const std::size_t bytes = (verse.size() + 1) * sizeof(wchar_t);
    ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    if (!memory)
        return;
    {
        const LockedGlobal locked(memory.get());
        if (!locked.data())
            return;
        std::memcpy(locked.data(), verse.c_str(), bytes);
    }
    for (std::chrono::milliseconds waited{0};; waited += clipboardretry) {
        if (const OpenClipboard clipboard(handle()); clipboard) {
            if (EmptyClipboard() && SetClipboardData(CF_UNICODETEXT, memory.get()))
                static_cast<void>(memory.release()); // the clipboard's now
            return;
        }
        if (waited >= clipboardpatience)
            break;
        desktop_.waitpainting(clipboardretry);
    }
    desktop_.showmessage(clipboardbusy);
}

void Form1::oncommand(WORD command)
{
    switch (command) {
    case addv:
        if (addverse_)
            addverse_();
        break;
    case everses:
        core_.editverses();
        break;
    case qt:
        PostQuitMessage(0);
        break;
    case nextverse:
        core_.showverse();
        break;
    case copyverse:
        copy();
        break;
    }
}

COLORREF Form1::labelcolour(HWND label) const
{
    return label == Label2 ? paint().versetext() : TopLevelWindow::labelcolour(label);
}

LRESULT Form1::handlemessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        oncommand(LOWORD(wparam));
        return 0;
    // Clicks on the labels come here too: they pass the mouse on to the window. A click is a
    // press and a release both here: a release alone may end a click that closed the menu.
    case WM_LBUTTONDOWN:
        // The first press after the menu closed, if made while it was open, closed it: it was
        // the menu's. The menu closes as it handles that press, at the press's own time.
        if (!menuclosed_ || static_cast<LONG>(static_cast<DWORD>(messagetime_()) -
                                              static_cast<DWORD>(*menuclosed_)) > 0) {
            pressed_ = true;
            SetCapture(handle());
        }
        menuclosed_.reset();
        return 0;
    case WM_EXITMENULOOP:
        menuclosed_ = messagetime_();
        return 0;
    case WM_LBUTTONUP:
        if (pressed_) {
            pressed_ = false;
            ReleaseCapture();
            if (POINT at{GET_X_LPARAM(lparam), GET_Y_LPARAM(lparam)}; inclient(at))
                core_.showverse();
        }
        return 0;
    case WM_CAPTURECHANGED:
        pressed_ = false;
        return 0;
    case WM_CLOSE:
        PostQuitMessage(0);
        return 0;
    }
    return TopLevelWindow::handlemessage(message, wparam, lparam);
}

} // namespace win32
