#include "verse_box.h"

#include "win32_common/character_breaks.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/subclass.h"
#include "win32_common/unicode.h"
#include "win32_common/window_look.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace win32::versebox {

namespace {

constexpr wchar_t doublequote = L'"';
constexpr wchar_t apostrophe = L'\'';

void withoutdoublequotes(std::wstring& text)
{
    std::replace(text.begin(), text.end(), doublequote, apostrophe);
}

// Where a text longer than `room` may be cut to fit in it: after a whole character, as the user
// sees one (see characterstarts), and never between CR and LF.
std::size_t cutpoint(std::wstring_view text, std::size_t room)
{
    std::size_t cut = room;
    // From the start of a character: a run of marks is cut in pieces counted from its letter.
    std::size_t from = cut > longestcharacter ? cut - longestcharacter : 0;
    while (continuescharacter(text, from))
        --from;
    // The character at the cut whole, a surrogate pair too, so that where it starts is known.
    const std::vector<bool> starts = characterstarts(text.substr(from, cut + 2 - from));
    while (cut > from && !starts[cut - from])
        --cut;
    if (cut > 0 && text[cut - 1] == L'\r' && text[cut] == L'\n')
        --cut;
    return cut;
}

void paste(HWND box)
{
    std::wstring text;
    {
        const OpenClipboard clipboard(box);
        const HANDLE data = clipboard ? GetClipboardData(CF_UNICODETEXT) : nullptr;
        if (!data)
            return;
        const LockedGlobal locked(data);
        if (!locked.data())
            return;
        text = static_cast<const wchar_t*>(locked.data());
    }
    withoutdoublequotes(text);
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const std::size_t room =
        static_cast<std::size_t>(limit - GetWindowTextLengthW(box)) + (end - start);
    const bool cut = text.size() > room;
    if (cut)
        text.resize(cutpoint(text, room));
    std::wstring after = windowtext(box);
    after.replace(start, end - start, text);
    SendMessageW(GetParent(box), willhold, 0, reinterpret_cast<LPARAM>(&after));
    SendMessageW(box, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (cut)
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), pastecut),
                     reinterpret_cast<LPARAM>(box));
}

LRESULT CALLBACK procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
        if (wparam == doublequote)
            wparam = apostrophe;
        break;
    case WM_PASTE:
        paste(box);
        return 0;
    case WM_GETDLGCODE: {
        // Tab into the box leaves the caret where it was, after the kept text, instead of
        // selecting all of it for the next key to replace.
        LRESULT code = subclass::passon(box, message, wparam, lparam) & ~DLGC_HASSETSEL;
        if (const auto* key = reinterpret_cast<const MSG*>(lparam);
            key && key->message == WM_KEYDOWN &&
            (key->wParam == VK_TAB || key->wParam == VK_ESCAPE))
            code &= ~(DLGC_WANTALLKEYS | DLGC_WANTTAB);
        return code;
    }
    }
    return subclass::passon(box, message, wparam, lparam);
}

} // namespace

HWND create(HWND parent, int id, const look::Twips& where, UINT dpi)
{
    const HWND box =
        look::createcontrol(parent, L"EDIT", L"",
                            WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN,
                            id, where, dpi, WS_EX_CLIENTEDGE);
    // The system's own limit is some 30,000 characters: a longer paste would be cut unsaid.
    SendMessageW(box, EM_SETLIMITTEXT, limit, 0);
    subclass::take(box, procedure);
    return box;
}

void turnquotes(HWND box, std::wstring& text)
{
    if (text.find(doublequote) == std::wstring::npos)
        return;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    withoutdoublequotes(text);
    SetWindowTextW(box, text.c_str());
    SendMessageW(box, EM_SETSEL, start, end);
}

} // namespace win32::versebox
