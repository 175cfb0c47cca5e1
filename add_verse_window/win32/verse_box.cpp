#include "verse_box.h"

#include "rich_text.h"
#include "win32_common/character_breaks.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/subclass.h"
#include "win32_common/unicode.h"
#include "win32_common/window_look.h"

#include <richedit.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>
#include <vector>

namespace win32::versebox {

namespace {

constexpr wchar_t doublequote = L'"';
constexpr wchar_t apostrophe = L'\'';
constexpr wchar_t richclass[] = L"RICHEDIT50W";
constexpr DWORD style = WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
// The rich box keeps its scroll bar when the text fits, as the plain one does, and takes no drop:
// one would bring rich text in past the paste's checks.
constexpr DWORD richstyle = style | ES_DISABLENOSCROLL | ES_NOOLEDRAGDROP;
constexpr DWORD exstyle = WS_EX_CLIENTEDGE;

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

// Where `at`, a place in the box's text as the window reads it, stands in a rich box, which
// counts each line's CR LF as one.
LONG richplace(std::wstring_view text, std::size_t at)
{
    std::size_t place = at;
    for (std::size_t i = 1; i < at; ++i)
        if (text[i] == L'\n' && text[i - 1] == L'\r')
            --place;
    return static_cast<LONG>(place);
}

// Where `at`, a place in a rich box, stands in its text as the window reads it.
std::size_t plainplace(std::wstring_view text, LONG at)
{
    std::size_t place = 0;
    for (LONG counted = 0; counted < at && place < text.size(); ++counted)
        place += text.substr(place, 2) == L"\r\n" ? 2 : 1;
    return place;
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
    // Places as the box counts them; a rich box counts each line's CR LF as one.
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    std::wstring after = windowtext(box);
    const bool rich = isrich(box);
    const std::size_t held =
        rich ? static_cast<std::size_t>(richplace(after, after.size())) : after.size();
    const std::size_t room = static_cast<std::size_t>(limit) - held + (end - start);
    const bool cut = text.size() > room;
    if (cut)
        text.resize(cutpoint(text, room));
    const std::size_t from = rich ? plainplace(after, static_cast<LONG>(start)) : start;
    const std::size_t to = rich ? plainplace(after, static_cast<LONG>(end)) : end;
    after.replace(from, to - from, text);
    const HWND parent = GetParent(box);
    const int id = GetDlgCtrlID(box);
    SendMessageW(parent, willhold, 0, reinterpret_cast<LPARAM>(&after));
    // The window may have put a box of the other kind in this one's place for the text.
    const HWND holder = GetDlgItem(parent, id);
    SendMessageW(holder, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(text.c_str()));
    if (cut)
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(id, pastecut),
                     reinterpret_cast<LPARAM>(holder));
}

// Keeps a rich box's notices from its window while it lives.
class HeldNotices
{
public:
    explicit HeldNotices(HWND box) : box_(box), events_(SendMessageW(box, EM_SETEVENTMASK, 0, 0)) {}
    ~HeldNotices() { SendMessageW(box_, EM_SETEVENTMASK, 0, events_); }
    HeldNotices(const HeldNotices&) = delete;
    HeldNotices& operator=(const HeldNotices&) = delete;

private:
    HWND box_;
    LRESULT events_;
};

// Takes back (EM_UNDO) or does again (EM_REDO) steps of the rich box until its text changes. The
// faces the box gives its runs are steps of their own: taken back alone they change nothing the
// user sees, and the faces set again for that would take the place of the step after them. So
// the window hears of the change once, when it is whole.
void stepuntilchanged(HWND box, UINT step)
{
    const UINT can = step == EM_UNDO ? EM_CANUNDO : EM_CANREDO;
    const std::wstring before = windowtext(box);
    bool changed = false;
    {
        const HeldNotices held(box);
        int steps = 0;
        for (; !changed && SendMessageW(box, can, 0, 0) && SendMessageW(box, step, 0, 0); ++steps)
            changed = windowtext(box) != before;
        // Only faces to take back, none of the user's steps: they stay as they were.
        for (const UINT back = step == EM_UNDO ? EM_REDO : EM_UNDO; !changed && steps > 0; --steps)
            SendMessageW(box, back, 0, 0);
    }
    if (changed)
        SendMessageW(GetParent(box), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(box), EN_CHANGE),
                     reinterpret_cast<LPARAM>(box));
}

// Whether the key down `key` is Ctrl with `letter`, Alt not held: Ctrl with Alt is AltGr, which
// types a letter.
bool controlwith(WPARAM key, wchar_t letter)
{
    return key == static_cast<WPARAM>(letter) && GetKeyState(VK_CONTROL) < 0 &&
           GetKeyState(VK_MENU) >= 0;
}

LRESULT CALLBACK procedure(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_CHAR:
    case WM_IME_CHAR:
        if (wparam == doublequote)
            wparam = apostrophe;
        if (isrich(box))
            SendMessageW(GetParent(box), willtype, wparam, 0);
        break;
    case WM_PASTE:
        paste(box);
        return 0;
    case WM_UNDO:
        if (isrich(box)) {
            stepuntilchanged(box, EM_UNDO);
            return TRUE;
        }
        break;
    case WM_KEYDOWN:
        // The rich box pastes Ctrl+V and Shift+Insert itself, rich text and pictures too.
        if ((controlwith(wparam, L'V') ||
             (wparam == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && GetKeyState(VK_MENU) >= 0)) &&
            isrich(box)) {
            paste(box);
            return 0;
        }
        if ((controlwith(wparam, L'Z') || controlwith(wparam, L'Y')) && isrich(box)) {
            stepuntilchanged(box, wparam == 'Z' ? EM_UNDO : EM_REDO);
            return 0;
        }
        break;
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

// Sets the box's limit, before any text goes in.
void setlimit(HWND box, bool rich)
{
    if (rich)
        SendMessageW(box, EM_EXLIMITTEXT, 0, limit);
    else // The system's own limit is some 30,000 characters: a longer paste would be cut unsaid.
        SendMessageW(box, EM_SETLIMITTEXT, limit, 0);
}

// The box's own handling of its text and keys, and EN_CHANGE from the rich kind too.
void prepare(HWND box, bool rich)
{
    if (rich)
        SendMessageW(box, EM_SETEVENTMASK, 0, ENM_CHANGE);
    subclass::take(box, procedure);
}

// Puts `text` in a rich box as plain text, which a text that starts as rich text would not be
// if it were set as the window's text.
void setplaintext(HWND box, const std::wstring& text)
{
    struct Source
    {
        const wchar_t* next;
        std::size_t left;
    } source{text.data(), text.size() * sizeof(wchar_t)};
    EDITSTREAM stream{};
    stream.dwCookie = reinterpret_cast<DWORD_PTR>(&source);
    stream.pfnCallback = [](DWORD_PTR cookie, LPBYTE buffer, LONG room, LONG* given) -> DWORD {
        auto& from = *reinterpret_cast<Source*>(cookie);
        const std::size_t size = std::min(from.left, static_cast<std::size_t>(room));
        std::memcpy(buffer, from.next, size);
        from.next += size / sizeof(wchar_t);
        from.left -= size;
        *given = static_cast<LONG>(size);
        return 0;
    };
    SendMessageW(box, EM_STREAMIN, SF_TEXT | SF_UNICODE, reinterpret_cast<LPARAM>(&stream));
}

// What a rich box sets of a run's format: its face and size.
constexpr DWORD faceandsize = CFM_FACE | CFM_SIZE;

// The box's own format `own` in `run`'s face: the box's own face where the run has none, or the
// system finds its faces itself.
CHARFORMAT2W runformat(CHARFORMAT2W own, const FaceRun& run)
{
    if (!run.face.empty() && !run.complex)
        lstrcpynW(own.szFaceName, run.face.c_str(), LF_FACESIZE);
    own.dwMask = faceandsize;
    return own;
}

CHARFORMAT2W ownformat(HWND box)
{
    CHARFORMAT2W own{};
    own.cbSize = sizeof own;
    SendMessageW(box, EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&own));
    return own;
}

// Whether all the box's selection, or the next character typed where nothing is selected, has
// `wanted`'s face and size.
bool selectionhas(HWND box, const CHARFORMAT2W& wanted)
{
    CHARFORMAT2W now{};
    now.cbSize = sizeof now;
    SendMessageW(box, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&now));
    return (now.dwMask & faceandsize) == faceandsize && now.yHeight == wanted.yHeight &&
           lstrcmpW(now.szFaceName, wanted.szFaceName) == 0;
}

// The run `i` of `runs`, of the stretch [from, to) of `text`, in the box's places.
CHARRANGE runplace(std::wstring_view text, std::size_t from, std::size_t to,
                   const std::vector<FaceRun>& runs, std::size_t i)
{
    const std::size_t end = i + 1 < runs.size() ? from + runs[i + 1].start : to;
    return {richplace(text, from + runs[i].start), richplace(text, end)};
}

// Which of `runs`, of the stretch [from, to) of `text`, are not in their faces at the box's own
// size yet.
std::vector<std::size_t> lackingfaces(HWND box, std::wstring_view text, std::size_t from,
                                      std::size_t to, const std::vector<FaceRun>& runs,
                                      const CHARFORMAT2W& own)
{
    std::vector<std::size_t> lacking;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        CHARRANGE run = runplace(text, from, to, runs, i);
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&run));
        const CHARFORMAT2W wanted = runformat(own, runs[i]);
        if (!selectionhas(box, wanted))
            lacking.push_back(i);
    }
    return lacking;
}

// Each of the runs `lacking` of `runs`, of the stretch [from, to) of `text`, in its face at the
// box's own size.
void setrunfaces(HWND box, std::wstring_view text, std::size_t from, std::size_t to,
                 const std::vector<FaceRun>& runs, const std::vector<std::size_t>& lacking,
                 const CHARFORMAT2W& own)
{
    for (const std::size_t i : lacking) {
        CHARRANGE run = runplace(text, from, to, runs, i);
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&run));
        CHARFORMAT2W wanted = runformat(own, runs[i]);
        SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wanted));
    }
}

// The stretch [from, to) of `text` in again as rich text, each of `runs` in its face.
void setstretchfaces(HWND box, std::wstring_view text, std::size_t from, std::size_t to,
                     const std::vector<FaceRun>& runs, CHARFORMAT2W own)
{
    constexpr LONG twipsperhalfpoint = 10;
    const std::string rich = richtext(text.substr(from, to - from), runs, own.szFaceName,
                                      static_cast<int>(own.yHeight / twipsperhalfpoint));
    CHARRANGE stretch{richplace(text, from), richplace(text, to)};
    SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&stretch));
    // Kept, the steps before stay there to take back: the paste that brought the stretch too.
    SETTEXTEX how{ST_SELECTION | ST_KEEPUNDO, CP_ACP};
    SendMessageW(box, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&how),
                 reinterpret_cast<LPARAM>(rich.c_str()));
    // Rich text sizes go by half points; the box's font may fall between two.
    if (own.yHeight % twipsperhalfpoint != 0) {
        SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&stretch));
        own.dwMask = CFM_SIZE;
        SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&own));
    }
}

} // namespace

HWND create(HWND parent, int id, const look::Twips& where, UINT dpi)
{
    const HWND box = look::createcontrol(parent, L"EDIT", L"", style, id, where, dpi, exstyle);
    setlimit(box, false);
    prepare(box, false);
    return box;
}

bool turnquotes(HWND box, std::wstring& text)
{
    if (text.find(doublequote) == std::wstring::npos)
        return false;
    DWORD start = 0;
    DWORD end = 0;
    SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    withoutdoublequotes(text);
    SetWindowTextW(box, text.c_str());
    SendMessageW(box, EM_SETSEL, start, end);
    return true;
}

bool richavailable()
{
    // From the system's folder only, never from the current one, the verse file's.
    static const HMODULE library = [] {
        constexpr wchar_t name[] = L"\\msftedit.dll";
        wchar_t path[MAX_PATH];
        const UINT folder = GetSystemDirectoryW(path, MAX_PATH);
        if (folder == 0 || folder + std::size(name) > MAX_PATH)
            return HMODULE{};
        lstrcpyW(path + folder, name);
        return LoadLibraryW(path);
    }();
    return library != nullptr;
}

bool isrich(HWND box)
{
    wchar_t kind[std::size(richclass)];
    return GetClassNameW(box, kind, static_cast<int>(std::size(kind))) > 0 &&
           lstrcmpiW(kind, richclass) == 0;
}

HWND rebuild(HWND box, bool rich, HFONT font)
{
    if (rich && !richavailable())
        return box;
    const HWND parent = GetParent(box);
    RECT place;
    GetWindowRect(box, &place);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
    const HWND made =
        CreateWindowExW(exstyle, rich ? richclass : L"EDIT", L"",
                        WS_CHILD | WS_VISIBLE | (rich ? richstyle : style), place.left, place.top,
                        place.right - place.left, place.bottom - place.top, parent, GetMenu(box),
                        GetModuleHandleW(nullptr), nullptr);
    if (!made)
        return box;
    look::setfont(made, font, false);
    setlimit(made, rich);
    const std::wstring text = windowtext(box);
    DWORD start = 0;
    DWORD end = 0;
    CHARRANGE selection{};
    if (rich) {
        setplaintext(made, text);
        SendMessageW(box, EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        selection = {richplace(text, start), richplace(text, end)};
        SendMessageW(made, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    } else {
        SetWindowTextW(made, text.c_str());
        SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        SendMessageW(made, EM_SETSEL, plainplace(text, selection.cpMin),
                     static_cast<LPARAM>(plainplace(text, selection.cpMax)));
    }
    SendMessageW(made, EM_SCROLLCARET, 0, 0);
    prepare(made, rich);
    SetWindowPos(made, box, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    if (GetFocus() == box)
        SetFocus(made);
    // The old box may be in the middle of a message of its own, a paste's: it goes once that is
    // done, and meanwhile is out of sight and no longer found by its id.
    ShowWindow(box, SW_HIDE);
    SetWindowLongPtrW(box, GWLP_ID, 0);
    PostMessageW(box, WM_CLOSE, 0, 0);
    return made;
}

void setfaces(HWND box, std::wstring_view text, std::size_t from, std::size_t to,
              const std::vector<FaceRun>& runs)
{
    if (from >= to)
        return;
    const CHARFORMAT2W own = ownformat(box);
    // The window hears of no change, and the user's selection stays as it was.
    const HeldNotices held(box);
    CHARRANGE kept{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&kept));
    // The box lays its whole paragraph out again at each change of a face. The runs around a key
    // mostly have their faces already: each is asked, and the few that lack one are given it.
    // More runs than the characters around one key can make (a unit each, at the most), as a
    // paste brings, go in again as rich text, laid out once.
    constexpr std::size_t askedruns = 2 * (longestcharacter + 1);
    constexpr std::size_t fewruns = 8;
    const bool ask = runs.size() <= askedruns;
    const std::vector<std::size_t> lacking =
        ask ? lackingfaces(box, text, from, to, runs, own) : std::vector<std::size_t>{};
    if (ask && lacking.size() <= fewruns)
        setrunfaces(box, text, from, to, runs, lacking, own);
    else
        setstretchfaces(box, text, from, to, runs, own);
    SendMessageW(box, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&kept));
}

void setinsertionface(HWND box, const FaceRun& run)
{
    CHARRANGE selection{};
    SendMessageW(box, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    if (selection.cpMin != selection.cpMax)
        return;
    // Set where nothing is selected, a format is only the next typed character's: nothing is laid
    // out anew. The box may end the step Ctrl+Z takes back there, though, so it is set only where
    // the face changes: a word typed in one face stays one step, as in the plain box.
    CHARFORMAT2W wanted = runformat(ownformat(box), run);
    const HeldNotices held(box);
    if (!selectionhas(box, wanted))
        SendMessageW(box, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&wanted));
}

} // namespace win32::versebox
