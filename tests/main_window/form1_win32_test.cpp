#include "fake_desktop.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <utility>

namespace fs = std::filesystem;
using orlinde::defaultverses;
using win32::Form1;

namespace {

class Form1Win32Test : public VerseFolder
{
protected:
    void loadandshow()
    {
        form.load();
        form.show();
        ASSERT_TRUE(pumpuntil([&] { return GetForegroundWindow() == form.handle(); }, form));
    }
    std::string shownverse() const { return controltext(form.handle(), Form1::Ids::Label2); }
    std::vector<std::uint32_t> verseimage() const
    {
        return clientimage(GetDlgItem(form.handle(), Form1::Ids::Label2));
    }
    // Pumps until the main window shows `verse`.
    bool shows(const std::string& verse)
    {
        return pumpuntil([&] { return shownverse() == verse; }, form);
    }

    FakeDesktop fake;
    Form1 form{verses, fake.desktop()};
};

// The text on the clipboard, or nothing while another program has it open.
std::optional<std::wstring> clipboardtext(HWND window)
{
    const win32::OpenClipboard open(window);
    if (!open)
        return std::nullopt;
    std::wstring text;
    if (const HANDLE data = GetClipboardData(CF_UNICODETEXT))
        text = static_cast<const wchar_t*>(win32::LockedGlobal(data).data());
    return text;
}

// Another program, as a clipboard manager is, holding the clipboard open from a thread of its
// own, with its own text on it, until it lets go.
class ClipboardHolder
{
public:
    static constexpr wchar_t text[] = L"another program's text";

    ClipboardHolder()
    {
        std::promise<bool> held;
        std::future<bool> opened = held.get_future();
        thread_ = std::thread([this, held = std::move(held)]() mutable {
            const win32::OpenClipboard open(nullptr);
            if (open && EmptyClipboard()) {
                win32::ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, sizeof text));
                std::memcpy(win32::LockedGlobal(memory.get()).data(), text, sizeof text);
                if (SetClipboardData(CF_UNICODETEXT, memory.get()))
                    static_cast<void>(memory.release());
            }
            held.set_value(static_cast<bool>(open));
            letgo_.get_future().wait();
        });
        held_ = opened.get();
    }
    ~ClipboardHolder() { letgo(); }
    ClipboardHolder(const ClipboardHolder&) = delete;
    ClipboardHolder& operator=(const ClipboardHolder&) = delete;

    bool held() const { return held_; }
    // Closes the clipboard, and returns once it is closed.
    void letgo()
    {
        if (thread_.joinable()) {
            letgo_.set_value();
            thread_.join();
        }
    }

private:
    std::promise<void> letgo_;
    std::thread thread_;
    bool held_ = false;
};

TEST_F(Form1Win32Test, LooksAsLaidOutAt96Dpi)
{
    ASSERT_EQ(form.dpi(), 96u) << "the tests' wine prefix runs at 100 % scaling";
    EXPECT_EQ(win32::narrow(win32::windowtext(form.handle())), "Orlinde");
    EXPECT_FALSE(form.isvisible());
    const SIZE client = clientsize(form.handle());
    EXPECT_EQ(client.cx, 671);
    EXPECT_EQ(client.cy, 217);
    EXPECT_TRUE(GetClassLongPtrW(form.handle(), GCLP_HICON) != 0);

    EXPECT_EQ(controltext(form.handle(), Form1::Ids::Label1), "Orlinde");
    EXPECT_EQ(childrect(form.handle(), Form1::Ids::Label1), (RECT{152, 8, 152 + 345, 8 + 49}));
    const LOGFONTW heading = controlfont(form.handle(), Form1::Ids::Label1);
    EXPECT_EQ(heading.lfHeight, -30); // 22.5 points
    EXPECT_EQ(heading.lfWeight, FW_BOLD);
    EXPECT_TRUE(heading.lfItalic);
    EXPECT_STREQ(heading.lfFaceName, L"MS Sans Serif");

    EXPECT_EQ(shownverse(), "Label2");
    EXPECT_EQ(childrect(form.handle(), Form1::Ids::Label2), (RECT{40, 48, 40 + 569, 48 + 497}));
    const LOGFONTW verse = controlfont(form.handle(), Form1::Ids::Label2);
    EXPECT_EQ(verse.lfHeight, -18); // 13.5 points
    EXPECT_EQ(verse.lfWeight, FW_BOLD);
    EXPECT_FALSE(verse.lfItalic);
    const LONG_PTR style =
        GetWindowLongPtrW(GetDlgItem(form.handle(), Form1::Ids::Label2), GWL_STYLE);
    EXPECT_EQ(style & SS_TYPEMASK, SS_CENTER); // centred, wrapping
    EXPECT_TRUE(style & SS_NOPREFIX);

    const HMENU bar = GetMenu(form.handle());
    ASSERT_EQ(GetMenuItemCount(bar), 2);
    const auto caption = [](HMENU menu, int position) {
        wchar_t text[64];
        GetMenuStringW(menu, static_cast<UINT>(position), text, 64, MF_BYPOSITION);
        return std::wstring(text);
    };
    EXPECT_EQ(caption(bar, 0), L"&File");
    EXPECT_EQ(caption(bar, 1), L"&quit");
    EXPECT_EQ(GetSubMenu(bar, 1), nullptr);
    const HMENU file = GetSubMenu(bar, 0);
    ASSERT_EQ(GetMenuItemCount(file), 2);
    EXPECT_EQ(caption(file, 0), L"&Add Verse");
    EXPECT_EQ(caption(file, 1), L"&Edit Verses");
}

// Windows moves the window to a monitor of another scaling: everything is laid out again.
TEST_F(Form1Win32Test, LaysItselfOutAgainForANewDpi)
{
    RECT suggested{100, 120, 1442, 600};
    SendMessageW(form.handle(), WM_DPICHANGED, MAKEWPARAM(192, 192),
                 reinterpret_cast<LPARAM>(&suggested));
    RECT frame;
    GetWindowRect(form.handle(), &frame);
    EXPECT_EQ(frame.left, 100);
    EXPECT_EQ(frame.top, 120);
    EXPECT_EQ(childrect(form.handle(), Form1::Ids::Label1), (RECT{304, 16, 304 + 690, 16 + 98}));
    EXPECT_EQ(childrect(form.handle(), Form1::Ids::Label2), (RECT{80, 96, 80 + 1138, 96 + 994}));
    EXPECT_EQ(controlfont(form.handle(), Form1::Ids::Label1).lfHeight, -60);
    EXPECT_EQ(controlfont(form.handle(), Form1::Ids::Label2).lfHeight, -36);
}

// Each script is drawn, in a font that has it where "MS Sans Serif" has not: not as the boxes
// of characters no font has. Still centred in the label.
TEST_F(Form1Win32Test, EveryScriptIsDrawn)
{
    std::string records;
    for (const auto& [script, verse] : versesinscripts)
        records +=
            '"' + win32::narrow(verse) + "\"\r\n\"" + win32::narrow(privateuse(verse)) + "\"\r\n";
    writebytes(file, records);
    loadandshow();
    const SIZE label = clientsize(GetDlgItem(form.handle(), Form1::Ids::Label2));
    const std::uint32_t background = verseimage().back();
    for (const auto& [script, verse] : versesinscripts) {
        SCOPED_TRACE(script);
        ASSERT_TRUE(shows(win32::narrow(verse)));
        const std::vector<std::uint32_t> drawn = verseimage();
        presskey(VK_SPACE);
        ASSERT_TRUE(shows(win32::narrow(privateuse(verse))));
        EXPECT_TRUE(drawn != verseimage()) << "drawn as the boxes of missing characters";

        LONG left = label.cx;
        LONG right = 0;
        for (LONG y = 0; y < label.cy; ++y)
            for (LONG x = 0; x < label.cx; ++x)
                if (drawn[static_cast<std::size_t>(y * label.cx + x)] != background) {
                    left = std::min(left, x);
                    right = std::max(right, x + 1);
                }
        ASSERT_LT(left, right) << "nothing drawn";
        EXPECT_NEAR(left + right, label.cx, 4)
            << "not centred: ink from " << left << " to " << right;
        presskey(VK_SPACE);
    }
    EXPECT_TRUE(shows(win32::narrow(versesinscripts[0].second)));
}

// After a change of scaling the window is drawn whole at the new size: it looks as one laid out
// for that scaling from the start, with nothing left of the old layout.
TEST_F(Form1Win32Test, AfterAChangeOfScalingTheWindowIsDrawnWhole)
{
    constexpr UINT newdpi = 192;
    form.show();
    ASSERT_TRUE(pumpuntil([&] { return GetForegroundWindow() == form.handle(); }, form));
    RedrawWindow(form.handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    Form1 fresh(verses, fake.desktop());
    changedpi(fresh.handle(), newdpi, {0, 700, 1400, 1300});
    changedpi(form.handle(), newdpi, {0, 0, 1400, 600});
    fresh.show(SW_SHOWNOACTIVATE);
    for (const HWND window : {form.handle(), fresh.handle()})
        RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_EQ(clientsize(form.handle()).cx, clientsize(fresh.handle()).cx);
    EXPECT_TRUE(onscreen(form.handle()) == onscreen(fresh.handle()))
        << "something of the layout at 96 dots per inch is still on the screen";
}

// A word written from right to left among words written from left to right keeps a space on
// each side: the two gaps around it are as wide as each other.
TEST_F(Form1Win32Test, AWordWrittenFromRightToLeftKeepsItsSpaces)
{
    writebytes(file, "\"a \xD7\xA9\xD7\x9E\xD7\xA2 b\"\r\n");
    loadandshow();
    const std::vector<std::uint32_t> drawn = verseimage();
    const SIZE label = clientsize(GetDlgItem(form.handle(), Form1::Ids::Label2));
    const std::uint32_t background = drawn.back();
    std::vector<bool> ink(static_cast<std::size_t>(label.cx));
    for (LONG y = 0; y < label.cy; ++y)
        for (LONG x = 0; x < label.cx; ++x)
            if (drawn[static_cast<std::size_t>(y * label.cx + x)] != background)
                ink[static_cast<std::size_t>(x)] = true;
    // The widths of the empty stretches between the first and the last column with ink.
    std::vector<int> gaps;
    const auto first = std::find(ink.begin(), ink.end(), true);
    const auto last = std::find(ink.rbegin(), ink.rend(), true).base();
    for (auto at = first; at < last;) {
        const auto gap = std::find(at, last, false);
        at = std::find(gap, last, true);
        if (at > gap)
            gaps.push_back(static_cast<int>(at - gap));
    }
    std::sort(gaps.rbegin(), gaps.rend());
    ASSERT_GE(gaps.size(), 2u);
    EXPECT_NEAR(gaps[0], gaps[1], 2)
        << "the spaces around the word are " << gaps[0] << " and " << gaps[1] << " pixels wide";
}

TEST_F(Form1Win32Test, StartupWithoutAFileSaysSoBeforeShowingAnything)
{
    bool visibleduringmessage = true;
    fake.onmessage = [&] { visibleduringmessage = form.isvisible(); };
    loadandshow();
    EXPECT_EQ(fake.messages, std::vector<std::string>{"prayer verses not found!  Building..."});
    EXPECT_FALSE(visibleduringmessage);
    EXPECT_EQ(shownverse(), defaultverses[0]);
    EXPECT_EQ(readbytes(file), readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt"));
}

// Anywhere in the window: the background, the heading or the verse.
TEST_F(Form1Win32Test, AClickShowsTheNextVerse)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n\"three\"\r\n\"four\"\r\n");
    loadandshow();
    const std::vector<std::string> next{"two", "three", "four", "one"};
    const POINT places[] = {{10, 200}, {320, 20}, {320, 60}, {660, 100}};
    for (std::size_t i = 0; i < std::size(places); ++i) {
        clickat(form.handle(), places[i]);
        EXPECT_TRUE(shows(next[i])) << "click at " << places[i].x << "," << places[i].y;
    }
    EXPECT_TRUE(fake.messages.empty());
}

// Only a press and a release both in the window show the next verse. A release alone is what the
// window gets of the click that closes an open menu, whose press the menu takes.
TEST_F(Form1Win32Test, OnlyAWholeClickInTheWindowShowsTheNextVerse)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n\"three\"\r\n");
    loadandshow();
    const std::pair<const char*, std::function<void()>> notclicks[] = {
        {"a release alone",
         [&] { PostMessageW(form.handle(), WM_LBUTTONUP, 0, MAKELPARAM(320, 100)); }},
        {"a press in the window, released outside it",
         [&] {
             PostMessageW(form.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 100));
             PostMessageW(form.handle(), WM_LBUTTONUP, 0, MAKELPARAM(320, 400));
         }},
        {"the click that closes the open menu",
         [&] {
             presskey('F', {VK_MENU});
             clickat(form.handle(), {320, 100});
         }},
    };
    const char* const next[] = {"two", "three", "one"};
    for (std::size_t i = 0; i < std::size(notclicks); ++i) {
        SCOPED_TRACE(notclicks[i].first);
        notclicks[i].second();
        presskey(VK_SPACE);
        EXPECT_TRUE(shows(next[i])) << shownverse();
    }
}

TEST_F(Form1Win32Test, SpaceRightAndNShowTheNextVerse)
{
    verses.builddefaults();
    loadandshow();
    std::size_t shown = 0;
    for (const WORD key : {WORD(VK_SPACE), WORD(VK_RIGHT), WORD('N')}) {
        presskey(key);
        ++shown;
        EXPECT_TRUE(shows(std::string(defaultverses[shown])))
            << "key " << key << " shows " << shownverse();
    }
    presskey('N', {VK_SHIFT});
    presskey(VK_SPACE);
    EXPECT_TRUE(shows(std::string(defaultverses[4]))) << "Shift+N is no key of ours";
    EXPECT_TRUE(fake.messages.empty());
}

// What screen readers hear of the window, as they hear it: through a hook on the accessibility
// events of this process, each with the window it names.
class HeardEvents
{
public:
    static constexpr DWORD liveregionchanged = 0x8019;

    HeardEvents()
        : hook_(SetWinEventHook(EVENT_OBJECT_NAMECHANGE, liveregionchanged, nullptr, heard,
                                GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT))
    {
        current = this;
    }
    ~HeardEvents()
    {
        UnhookWinEvent(hook_);
        current = nullptr;
    }
    HeardEvents(const HeardEvents&) = delete;
    HeardEvents& operator=(const HeardEvents&) = delete;

    explicit operator bool() const { return hook_ != nullptr; }
    std::size_t count(DWORD event, HWND window) const
    {
        return static_cast<std::size_t>(
            std::count(events.begin(), events.end(), std::pair(event, window)));
    }

    std::vector<std::pair<DWORD, HWND>> events;

private:
    static void CALLBACK heard(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child,
                               DWORD, DWORD)
    {
        if (current && object == OBJID_CLIENT && child == CHILDID_SELF)
            current->events.emplace_back(event, window);
    }

    static inline HeardEvents* current = nullptr;
    HWINEVENTHOOK hook_;
};

// The system's flag that a screen reader runs, set for one test and put back after it.
class ScreenReaderRunning
{
public:
    ScreenReaderRunning()
    {
        SystemParametersInfoW(SPI_GETSCREENREADER, 0, &before_, 0);
        SystemParametersInfoW(SPI_SETSCREENREADER, TRUE, nullptr, 0);
    }
    ~ScreenReaderRunning() { SystemParametersInfoW(SPI_SETSCREENREADER, before_, nullptr, 0); }
    ScreenReaderRunning(const ScreenReaderRunning&) = delete;
    ScreenReaderRunning& operator=(const ScreenReaderRunning&) = delete;

private:
    BOOL before_ = FALSE;
};

class Form1ScreenReaderTest : public Form1Win32Test, public testing::WithParamInterface<bool>
{
};

// The verse label is a live region: its text, the verse, is told as a live-region change and a
// name change when the window first shows it and with each new verse, whether a reader was
// running when the program started or not.
TEST_P(Form1ScreenReaderTest, HearsTheFirstVerseAndEachNewOne)
{
    std::optional<ScreenReaderRunning> reader;
    if (GetParam())
        reader.emplace();
    verses.builddefaults();
    const HeardEvents heard;
    ASSERT_TRUE(heard);
    const HWND label = GetDlgItem(form.handle(), Form1::Ids::Label2);
    const auto toldtimes = [&](std::size_t times) {
        return pumpuntil(
            [&] {
                return heard.count(HeardEvents::liveregionchanged, label) >= times &&
                       heard.count(EVENT_OBJECT_NAMECHANGE, label) >= times;
            },
            form);
    };
    loadandshow();
    EXPECT_TRUE(toldtimes(1)) << "the first verse";
    const std::size_t first = heard.count(HeardEvents::liveregionchanged, label);
    presskey(VK_SPACE);
    ASSERT_TRUE(shows(std::string(defaultverses[1])));
    EXPECT_TRUE(toldtimes(first + 1)) << "the next verse";
    clickat(form.handle(), {320, 100});
    ASSERT_TRUE(shows(std::string(defaultverses[2])));
    EXPECT_TRUE(toldtimes(first + 2)) << "the verse after a click";
    EXPECT_EQ(GetFocus(), form.handle()) << "the focus stays on the window";
}

INSTANTIATE_TEST_SUITE_P(Readers, Form1ScreenReaderTest, testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "reader_running" : "no_reader");
});

TEST_F(Form1Win32Test, ALineBreakInAVerseShowsAsOne)
{
    writebytes(file, "\"one\ntwo\rthree\r\nfour\"\r\n");
    loadandshow();
    EXPECT_EQ(shownverse(), "one\r\ntwo\r\nthree\r\nfour");
}

TEST_F(Form1Win32Test, CtrlCCopiesTheVerseShown)
{
    writebytes(file, "\"Jes\xC3\xBAs \xE2\x80\x94 ora\"\r\n");
    loadandshow();
    presskey('C', {VK_CONTROL});
    const auto clipboard = [&] { return clipboardtext(form.handle()).value_or(L""); };
    EXPECT_TRUE(pumpuntil([&] { return clipboard() == L"Jes\u00fas \u2014 ora"; }, form))
        << win32::narrow(clipboard());
    EXPECT_EQ(shownverse(), "Jes\xC3\xBAs \xE2\x80\x94 ora");
}

// A clipboard manager that has the clipboard open for a moment does not lose the copy: Ctrl+C
// waits for it to let go.
TEST_F(Form1Win32Test, CtrlCWaitsForAnotherProgramToLetGoOfTheClipboard)
{
    writebytes(file, "\"one\"\r\n");
    loadandshow();
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    int waits = 0;
    fake.onwait = [&](std::chrono::milliseconds) {
        if (++waits == 3)
            holder.letgo();
    };
    presskey('C', {VK_CONTROL});
    EXPECT_TRUE(pumpuntil([&] { return clipboardtext(form.handle()) == L"one"; }, form))
        << "the copy was lost after " << waits << " waits";
    EXPECT_EQ(waits, 3);
    EXPECT_TRUE(fake.messages.empty());
}

// Held for longer than a copy waits: about half a second, then the user is told, and the
// clipboard keeps what the other program put there.
TEST_F(Form1Win32Test, CtrlCSaysSoWhenAnotherProgramKeepsTheClipboard)
{
    writebytes(file, "\"one\"\r\n");
    loadandshow();
    ClipboardHolder holder;
    ASSERT_TRUE(holder.held());
    std::chrono::milliseconds waited{0};
    fake.onwait = [&](std::chrono::milliseconds time) { waited += time; };
    presskey('C', {VK_CONTROL});
    ASSERT_TRUE(pumpuntil([&] { return !fake.messages.empty(); }, form));
    EXPECT_EQ(fake.messages,
              std::vector<std::string>{
                  "The verse was not copied.\nAnother program is using the clipboard."});
    EXPECT_GE(waited, std::chrono::milliseconds(400));
    EXPECT_LE(waited, std::chrono::milliseconds(1000));
    holder.letgo();
    EXPECT_EQ(clipboardtext(form.handle()), ClipboardHolder::text);
    EXPECT_EQ(shownverse(), "one");
    EXPECT_TRUE(fake.failures.empty());
}

// The press that closes the open menu reaches the window after the menu has closed, with the
// time it was made at, which is the time the menu closed at. Windows' clock of the messages moves
// in steps of about 16 ms, so a press in the same step is the menu's and any later one a click.
struct MenuPress
{
    const char* what;
    std::optional<LONG> menuclosed;
    LONG pressed;
    bool counts;
};

void PrintTo(const MenuPress& press, std::ostream* out)
{
    *out << "a press " << press.what;
}

class Form1MenuPressTest : public Form1Win32Test, public testing::WithParamInterface<MenuPress>
{
};

TEST_P(Form1MenuPressTest, OnlyThePressThatClosedTheMenuIsTheMenus)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n");
    LONG now = 0;
    Form1 clocked(verses, fake.desktop(), win32::DpiCalls::system(), [&] { return now; });
    clocked.load();
    if (GetParam().menuclosed) {
        now = *GetParam().menuclosed;
        SendMessageW(clocked.handle(), WM_EXITMENULOOP, FALSE, 0);
    }
    now = GetParam().pressed;
    SendMessageW(clocked.handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(320, 100));
    SendMessageW(clocked.handle(), WM_LBUTTONUP, 0, MAKELPARAM(320, 100));
    EXPECT_EQ(controltext(clocked.handle(), Form1::Ids::Label2), GetParam().counts ? "two" : "one");
}

INSTANTIATE_TEST_SUITE_P(
    Presses, Form1MenuPressTest,
    testing::Values(MenuPress{"at the tick the menu closed at", 1000, 1000, false},
                    MenuPress{"made while the menu was open", 1000, 999, false},
                    MenuPress{"one tick after the menu closed", 1000, 1001, true},
                    MenuPress{"one tick after, as the clock wraps", -1, 0, true},
                    MenuPress{"with no menu closed", std::nullopt, 1000, true}),
    [](const testing::TestParamInfo<MenuPress>& info) {
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

TEST_F(Form1Win32Test, EditVersesStartsTheEditorAndGoesOnWithoutTheFile)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n");
    loadandshow();
    bool heldopen = true;
    fake.oneditor = [&] {
        heldopen = verses.isopen();
        fs::remove(file);
    };
    ASSERT_TRUE(choosemenu(form.handle(), L"&Edit Verses"));
    ASSERT_TRUE(pumpuntil([&] { return !fake.editorfiles.empty(); }, form));
    EXPECT_EQ(fake.editorfiles, std::vector<std::string>{utf8(file)});
    EXPECT_FALSE(heldopen);
    EXPECT_TRUE(fake.failures.empty());
    EXPECT_EQ(shownverse(), "one");

    presskey(VK_SPACE);
    ASSERT_TRUE(pumpuntil([&] { return !fake.messages.empty(); }, form));
    EXPECT_EQ(fake.messages, std::vector<std::string>{"prayer verses not found!"});
    EXPECT_EQ(shownverse(), "one");

    writebytes(file, "\"saved\"\r\n");
    presskey(VK_SPACE);
    EXPECT_TRUE(shows("saved"));
    EXPECT_TRUE(fake.failures.empty());
}

// Back from the editor, with another program's window active, the click that brings the main
// window to the front is a click like any other: it shows the first verse of the file as saved.
TEST_F(Form1Win32Test, TheClickThatActivatesTheWindowAfterEditVersesShowsTheNextVerse)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n");
    loadandshow();
    fake.oneditor = [&] { writebytes(file, "\"saved\"\r\n\"after\"\r\n"); };
    presskey('F', {VK_MENU});
    presskey('E');
    ASSERT_TRUE(pumpuntil([&] { return !fake.editorfiles.empty(); }, form));

    RECT frame;
    GetWindowRect(form.handle(), &frame);
    const win32::ScopedWindow editor(CreateWindowExW(
        0, L"STATIC", L"Editor", WS_POPUP | WS_VISIBLE | WS_BORDER, frame.right + 40,
        frame.bottom + 40, 200, 100, nullptr, nullptr, nullptr, nullptr));
    SetForegroundWindow(editor.get());
    ASSERT_TRUE(pumpuntil([&] { return GetForegroundWindow() == editor.get(); }, form));

    clickat(form.handle(), {320, 100});
    EXPECT_TRUE(shows("saved")) << shownverse();
    EXPECT_EQ(GetForegroundWindow(), form.handle());
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(Form1Win32Test, AnEditorThatCannotStartEndsTheProgram)
{
    verses.builddefaults();
    loadandshow();
    fake.oneditor = [] { throw std::runtime_error("Could not start Notepad"); };
    ASSERT_TRUE(choosemenu(form.handle(), L"&Edit Verses"));
    EXPECT_TRUE(pumpuntil([&] { return !fake.failures.empty(); }, form));
    EXPECT_EQ(fake.failures, std::vector<std::string>{"Could not start Notepad"});
}

TEST_F(Form1Win32Test, QuitAndTheCloseControlEndTheProgramWithStatusZero)
{
    verses.builddefaults();
    loadandshow();
    for (const bool viamenu : {true, false}) {
        if (viamenu)
            ASSERT_TRUE(choosemenu(form.handle(), L"&quit"));
        else
            PostMessageW(form.handle(), WM_CLOSE, 0, 0);
        int status = -1;
        const auto deadline = GetTickCount64() + 5000;
        while (pump(status, form) && GetTickCount64() < deadline)
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        EXPECT_EQ(status, 0) << (viamenu ? "quit" : "close control");
    }
    EXPECT_TRUE(fake.messages.empty());
    EXPECT_TRUE(fake.failures.empty());
}

} // namespace
