// The Add Verse box beside a plain EDIT of the same styles and size, in the face the box takes for
// the text, in one run: a paste of words of Latin, Chinese and Hebrew, and one key typed at the
// end of a box that holds all but one character it can (then taken back); then the same with
// Georgian in place of Hebrew, which takes the box of the rich kind. Rounds alternate which goes
// first. The rich box's keys are also typed into the system's rich edit box alone, holding the same
// text in the same faces. Start it in a folder that holds a verse file; it prints, for each
// figure, the medians of the thread's CPU time and of the wall time, box and plain EDIT:
//   paste CHARACTERS cpu BOX PLAIN ms wall BOX PLAIN ms
//   key CHARACTERS cpu BOX PLAIN ms wall BOX PLAIN ms
//   richpaste ...
//   richkey ... system cpu SYSTEM ms wall SYSTEM ms
//   richfacekey ... (a Georgian letter after Latin, in another face) system ...
//   box_bench [PASTE_CHARACTERS [ROUNDS]]

#include "verse_source.h"
#include "win32/form1.h"
#include "win32/form2.h"
#include "win32/verse_box.h"
#include "win32_common/scoped_handles.h"

#include <windows.h>

#include <richedit.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Where the time of one action went.
struct Cost
{
    double cpu = 0;
    double wall = 0;
};

double threadcpu()
{
    FILETIME created, ended, kernel, user;
    GetThreadTimes(GetCurrentThread(), &created, &ended, &kernel, &user);
    const auto ticks = [](FILETIME time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr double ticksperms = 10'000;
    return static_cast<double>(ticks(kernel) + ticks(user)) / ticksperms;
}

double wallclock()
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    constexpr double mspersecond = 1000;
    return static_cast<double>(now.QuadPart) * mspersecond /
           static_cast<double>(frequency.QuadPart);
}

// Handles every message waiting, painting included.
void settle()
{
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

// What `action` on `box` costs, until the box's window has handled and painted all it caused.
template <typename Action> Cost measure(HWND box, Action&& action)
{
    settle();
    const double cpu = threadcpu();
    const double wall = wallclock();
    action();
    UpdateWindow(GetParent(box));
    UpdateWindow(box);
    settle();
    return {threadcpu() - cpu, wallclock() - wall};
}

void putonclipboard(HWND owner, const std::wstring& text)
{
    const win32::OpenClipboard clipboard(owner);
    EmptyClipboard();
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    win32::ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
    std::memcpy(win32::LockedGlobal(memory.get()).data(), text.c_str(), bytes);
    if (SetClipboardData(CF_UNICODETEXT, memory.get()))
        static_cast<void>(memory.release());
}

// A key as the keyboard sends it: the rich box takes Backspace at its key down, the plain one at
// its character.
void typekey(HWND edit, WPARAM key, wchar_t character)
{
    SendMessageW(edit, WM_KEYDOWN, key, 1);
    SendMessageW(edit, WM_CHAR, character, 1);
    constexpr LPARAM keyup = 0xC0000001;
    SendMessageW(edit, WM_KEYUP, key, keyup);
}

using Words = std::vector<std::wstring>;

// Latin, Chinese and Hebrew: the plain box in one stand-in face shows them all.
const Words hebrew = {L"Pray without ceasing ", L"\u7948\u7977\u4e0d\u505c ",
                      L"\u05d4\u05ea\u05e4\u05dc\u05dc\u05d5 \u05ea\u05de\u05d9\u05d3 "};
// Latin, Chinese and Georgian: two stand-in faces, the box of the rich kind.
const Words georgian = {L"Pray without ceasing ", L"\u7948\u7977\u4e0d\u505c ",
                        L"\u10da\u10dd\u10ea\u10d5\u10d0 \u10db\u10e3\u10d3\u10d0\u10db "};
constexpr wchar_t georgianletter = L'\u10da';

// Words of three scripts, in one paragraph the box wraps.
std::wstring mixedwords(std::size_t size, const Words& words)
{
    std::wstring text;
    for (std::size_t word = 0; text.size() < size; ++word)
        text += words[word % words.size()];
    text.resize(size);
    return text;
}

Cost median(std::vector<Cost> costs)
{
    const auto middle = [&](auto field) {
        std::sort(costs.begin(), costs.end(),
                  [&](const Cost& a, const Cost& b) { return a.*field < b.*field; });
        return costs[costs.size() / 2].*field;
    };
    return {middle(&Cost::cpu), middle(&Cost::wall)};
}

void print(const char* what, std::size_t characters, const std::vector<Cost>& box,
           const std::vector<Cost>& plain, const std::vector<Cost>* system)
{
    const Cost a = median(box);
    const Cost b = median(plain);
    std::printf("%s %zu cpu %.1f %.1f ms wall %.1f %.1f ms", what, characters, a.cpu, b.cpu, a.wall,
                b.wall);
    if (system) {
        const Cost c = median(*system);
        std::printf(" system cpu %.1f ms wall %.1f ms", c.cpu, c.wall);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Streams a box's rich text out into a string (streamout), or a string into a box (streamin).
DWORD CALLBACK streamout(DWORD_PTR cookie, LPBYTE buffer, LONG size, LONG* done)
{
    reinterpret_cast<std::string*>(cookie)->append(reinterpret_cast<const char*>(buffer),
                                                   static_cast<std::size_t>(size));
    *done = size;
    return 0;
}

DWORD CALLBACK streamin(DWORD_PTR cookie, LPBYTE buffer, LONG room, LONG* given)
{
    auto& left = *reinterpret_cast<std::string_view*>(cookie);
    const std::size_t size = std::min(left.size(), static_cast<std::size_t>(room));
    std::memcpy(buffer, left.data(), size);
    left.remove_prefix(size);
    *given = static_cast<LONG>(size);
    return 0;
}

// The system's rich edit box with the rich Add Verse box's styles, size, text and faces, in a
// window of its own below `above`'s.
HWND systemrichbox(HWND box, HWND above)
{
    RECT place;
    GetWindowRect(GetParent(above), &place);
    const int width = place.right - place.left;
    const int height = place.bottom - place.top;
    constexpr int gap = 40;
    const HWND holder =
        CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, place.left, place.bottom + gap,
                        width, height, nullptr, nullptr, nullptr, nullptr);
    const HWND made =
        CreateWindowExW(static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)), L"RICHEDIT50W",
                        L"", static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)) & ~WS_TABSTOP, 0,
                        0, width, height, holder, nullptr, nullptr, nullptr);
    SendMessageW(made, EM_EXLIMITTEXT, 0, win32::versebox::limit);
    std::string rich;
    EDITSTREAM out{reinterpret_cast<DWORD_PTR>(&rich), 0, streamout};
    SendMessageW(box, EM_STREAMOUT, SF_RTF, reinterpret_cast<LPARAM>(&out));
    std::string_view left(rich);
    EDITSTREAM in{reinterpret_cast<DWORD_PTR>(&left), 0, streamin};
    SendMessageW(made, EM_STREAMIN, SF_RTF, reinterpret_cast<LPARAM>(&in));
    return made;
}

// A paste of `text`, then one key typed at the end of a box of `words` that holds all but one
// character it can, in the Add Verse box and in `plain`; with `facekeyname`, then a Georgian letter
// too, after the Latin the text ends in.
void compare(HWND window, HWND plain, const std::wstring& text, const Words& words, int rounds,
             const char* pastename, const char* keyname, const char* facekeyname)
{
    // The box may be put anew for a text, as one of the other kind.
    const auto both = [&] {
        return std::array{GetDlgItem(window, win32::Form2::Ids::Text1), plain};
    };
    const auto paste = [window](HWND edit, const std::wstring& pasted) {
        // Emptied as a user empties it, which the box's window hears of.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_CLEAR, 0, 0);
        settle();
        // Owned by the window, which lives on: the box emptied may have been put anew meanwhile.
        putonclipboard(window, pasted);
    };

    // The plain EDIT shows the text in the face the box takes for it.
    paste(both()[0], text.substr(0, 1000));
    SendMessageW(both()[0], WM_PASTE, 0, 0);
    settle();
    LOGFONTW face{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(both()[0], WM_GETFONT, 0, 0)), sizeof face,
               &face);
    const win32::ScopedFont font(CreateFontIndirectW(&face));
    SendMessageW(plain, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
    std::vector<Cost> pastes[2];
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < 2; ++i) {
            const int which = (i + round) % 2;
            paste(both()[which], text);
            const HWND edit = both()[which];
            SetFocus(edit);
            pastes[which].push_back(measure(edit, [&] { SendMessageW(edit, WM_PASTE, 0, 0); }));
        }
    print(pastename, text.size(), pastes[0], pastes[1], nullptr);

    const std::wstring full =
        mixedwords(static_cast<std::size_t>(win32::versebox::limit) - 1, words);
    for (int which = 0; which < 2; ++which) {
        paste(both()[which], full);
        SendMessageW(both()[which], WM_PASTE, 0, 0);
        settle();
    }
    // Beside the rich box, the system's rich edit box alone, holding the same text in the same
    // faces: what of a key's cost is the system's own.
    std::vector<HWND> boxes{both()[0], plain};
    const bool rich = win32::versebox::isrich(boxes[0]);
    if (rich)
        boxes.push_back(systemrichbox(boxes[0], plain));
    const auto timekey = [&](WPARAM key, wchar_t character, const char* name) {
        // Each box takes the key and gives it back, or the figure would be of a key it refused.
        for (const HWND edit : boxes) {
            SetFocus(edit);
            typekey(edit, key, character);
            const int typed = GetWindowTextLengthW(edit);
            typekey(edit, VK_BACK, L'\b');
            settle();
            if (typed != static_cast<int>(full.size()) + 1 ||
                GetWindowTextLengthW(edit) != static_cast<int>(full.size())) {
                std::fprintf(stderr,
                             "box_bench: a box did not take the key typed and taken back\n");
                std::exit(1);
            }
        }
        std::vector<std::vector<Cost>> keys(boxes.size());
        for (std::size_t round = 0; round < static_cast<std::size_t>(rounds) * 3; ++round)
            for (std::size_t i = 0; i < boxes.size(); ++i) {
                const std::size_t which = (i + round) % boxes.size();
                const HWND edit = boxes[which];
                SetFocus(edit);
                keys[which].push_back(measure(edit, [&] {
                    typekey(edit, key, character);
                    typekey(edit, VK_BACK, L'\b');
                }));
            }
        print(name, full.size(), keys[0], keys[1], rich ? &keys[2] : nullptr);
    };
    timekey('X', L'x', keyname);
    // A letter in another face than the text before it: the rich box gives it a face of its own.
    if (facekeyname)
        timekey(VK_PACKET, georgianletter, facekeyname);
    if (rich)
        DestroyWindow(GetParent(boxes[2]));
    SendMessageW(plain, WM_SETFONT, 0, FALSE);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    const std::size_t pasted = argc > 1 ? std::wcstoul(argv[1], nullptr, 10) : 200'000;
    const int rounds = argc > 2 ? _wtoi(argv[2]) : 3;
    orlinde::VerseSource verses;
    Desktop quiet{[](const std::string&) {}, [](const std::string&) {},
                  [](std::chrono::milliseconds) {}, [](const std::string&) {}};
    win32::Form1 form1(verses, quiet);
    win32::Form2 form2(verses, form1, quiet);
    form1.load();
    const HWND window = form2.handle();
    const HWND box = GetDlgItem(window, win32::Form2::Ids::Text1);
    ShowWindow(window, SW_SHOW);

    // The plain EDIT: the box's styles, size and font, in a window of its own beside it.
    RECT place;
    GetWindowRect(box, &place);
    const HWND holder = CreateWindowExW(
        0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, place.left, place.bottom + 40,
        place.right - place.left, place.bottom - place.top, nullptr, nullptr, nullptr, nullptr);
    const HWND plain = CreateWindowExW(
        static_cast<DWORD>(GetWindowLongPtrW(box, GWL_EXSTYLE)), L"EDIT", L"",
        static_cast<DWORD>(GetWindowLongPtrW(box, GWL_STYLE)) & ~WS_TABSTOP, 0, 0,
        place.right - place.left, place.bottom - place.top, holder, nullptr, nullptr, nullptr);
    SendMessageW(plain, EM_SETLIMITTEXT, win32::versebox::limit, 0);
    compare(window, plain, mixedwords(pasted, hebrew), hebrew, rounds, "paste", "key", nullptr);
    compare(window, plain, mixedwords(pasted, georgian), georgian, rounds, "richpaste", "richkey",
            "richfacekey");
    DestroyWindow(holder);
    return 0;
}
