#include "fake_desktop.h"
#include "file_io.h"
#include "held_against_writing.h"
#include "locked_by_another.h"
#include "system_desktop.h"
#include "win32/form2.h"
#include "win32/verse_box.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <richedit.h>
#include <windowsx.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using win32::Form1;
using win32::Form2;

namespace {

class Form2Win32Test : public VerseFolder
{
protected:
    void SetUp() override
    {
        writebytes(file, "\"first\"\r\n\"second\"\r\n");
        main.load();
        main.show();
        ASSERT_TRUE(settle([&] { return GetForegroundWindow() == main.handle(); }));
    }

    bool settle(const std::function<bool()>& done) { return pumpuntil(done, main, window); }
    HWND control(int id) const { return GetDlgItem(window.handle(), id); }
    std::string box() const { return controltext(window.handle(), Form2::Ids::Text1); }

    void opentheaddwindow()
    {
        ASSERT_TRUE(choosemenu(main.handle(), L"&Add Verse"));
        ASSERT_TRUE(settle([&] { return GetForegroundWindow() == window.handle(); }));
    }
    // Types into the focused control, and waits until the box holds what was typed.
    void type(std::wstring_view text)
    {
        const auto length = [&] { return win32::windowtext(control(Form2::Ids::Text1)).size(); };
        const std::size_t expected = length() + text.size();
        typetext(text);
        ASSERT_TRUE(settle([&] { return length() == expected; }));
    }
    void click(int button) { SendMessageW(control(button), BM_CLICK, 0, 0); }
    // The keyboard focus is in the box, with the caret after all its text.
    bool readyfortyping() const
    {
        DWORD start = 0;
        DWORD end = 0;
        SendMessageW(control(Form2::Ids::Text1), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
                     reinterpret_cast<LPARAM>(&end));
        const auto length = static_cast<DWORD>(GetWindowTextLengthW(control(Form2::Ids::Text1)));
        return GetFocus() == control(Form2::Ids::Text1) && start == length && end == length;
    }
    std::string mainverse() const { return controltext(main.handle(), Form1::Ids::Label2); }
    // Puts `text` on the clipboard, as another program's Copy does.
    void copy(const std::wstring& text) const
    {
        const win32::OpenClipboard clipboard(window.handle());
        EmptyClipboard();
        const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
        win32::ScopedGlobal memory(GlobalAlloc(GMEM_MOVEABLE, bytes));
        std::memcpy(win32::LockedGlobal(memory.get()).data(), text.c_str(), bytes);
        if (SetClipboardData(CF_UNICODETEXT, memory.get()))
            static_cast<void>(memory.release());
    }

    // `size` characters of short lines, as a long verse has them: the box wraps and draws a
    // line a character longer at every change, and one line of the box's length takes minutes.
    static std::wstring lines(std::size_t size)
    {
        std::wstring text;
        while (text.size() < size)
            text += L"Pray without ceasing.\r\n";
        text.resize(size);
        if (text.back() == L'\r')
            text.back() = L'.';
        return text;
    }

    FakeDesktop fake;
    Form1 main{verses, fake.desktop()};
    Form2 window{verses, main, fake.desktop()};
};

TEST_F(Form2Win32Test, LooksAsLaidOut)
{
    EXPECT_EQ(win32::narrow(win32::windowtext(window.handle())), "Add Verse");
    const SIZE client = clientsize(window.handle());
    EXPECT_EQ(client.cx, 603);
    EXPECT_EQ(client.cy, 132);
    EXPECT_EQ(controltext(window.handle(), Form2::Ids::Label1), "Orlinde");
    EXPECT_EQ(childrect(window.handle(), Form2::Ids::Label1), (RECT{80, 0, 80 + 353, 41}));
    EXPECT_EQ(controlfont(window.handle(), Form2::Ids::Label1).lfHeight, -30);
    EXPECT_TRUE(controlfont(window.handle(), Form2::Ids::Label1).lfItalic);

    EXPECT_EQ(box(), "");
    EXPECT_EQ(childrect(window.handle(), Form2::Ids::Text1), (RECT{16, 40, 16 + 497, 40 + 33}));
    const LONG_PTR style = GetWindowLongPtrW(control(Form2::Ids::Text1), GWL_STYLE);
    EXPECT_TRUE(style & ES_MULTILINE);
    EXPECT_TRUE(style & ES_WANTRETURN);
    EXPECT_TRUE(style & WS_VSCROLL);

    EXPECT_EQ(controltext(window.handle(), Form2::Ids::Command1), "Add");
    EXPECT_EQ(childrect(window.handle(), Form2::Ids::Command1), (RECT{520, 40, 520 + 65, 40 + 33}));
    EXPECT_EQ(controltext(window.handle(), Form2::Ids::Command2), "Done");
    EXPECT_EQ(childrect(window.handle(), Form2::Ids::Command2),
              (RECT{464, 80, 464 + 121, 80 + 33}));
    for (const int button : {Form2::Ids::Command1, Form2::Ids::Command2})
        EXPECT_EQ(GetWindowLongPtrW(control(button), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON)
            << "neither button is the window's default";

    // The tab order: the box, Add, Done, and round again.
    HWND next = control(Form2::Ids::Text1);
    for (const int id : {Form2::Ids::Command1, Form2::Ids::Command2, Form2::Ids::Text1}) {
        next = GetNextDlgTabItem(window.handle(), next, FALSE);
        EXPECT_EQ(next, control(id));
    }
}

TEST_F(Form2Win32Test, TakesTurnsWithTheMainWindow)
{
    EXPECT_FALSE(window.isvisible());
    opentheaddwindow();
    EXPECT_TRUE(window.isvisible());
    EXPECT_FALSE(main.isvisible());
    click(Form2::Ids::Command2);
    EXPECT_TRUE(settle([&] { return GetForegroundWindow() == main.handle(); }));
    EXPECT_FALSE(window.isvisible());
    EXPECT_TRUE(main.isvisible());

    // The frame's close control does what Done does.
    opentheaddwindow();
    PostMessageW(window.handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(settle([&] { return main.isvisible(); }));
    EXPECT_FALSE(window.isvisible());
}

// Whenever the program shows a window it is restored and in front, the box ready for typing:
// also when it was closed minimised, from the task bar, and when the main window was minimised.
TEST_F(Form2Win32Test, AWindowLeftMinimisedComesBackRestored)
{
    opentheaddwindow();
    type(L"kept");
    ShowWindow(window.handle(), SW_MINIMIZE);
    PostMessageW(window.handle(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(settle([&] { return main.isvisible(); }));
    EXPECT_FALSE(window.isvisible());

    opentheaddwindow();
    EXPECT_FALSE(IsIconic(window.handle()));
    EXPECT_FALSE(main.isvisible());
    EXPECT_TRUE(settle([&] { return readyfortyping(); }));
    type(L" too");
    EXPECT_EQ(box(), "kept too");

    ShowWindow(window.handle(), SW_MINIMIZE);
    ShowWindow(window.handle(), SW_RESTORE);
    EXPECT_TRUE(settle([&] { return readyfortyping(); })) << "restored from the task bar";

    click(Form2::Ids::Command2);
    ASSERT_TRUE(settle([&] { return main.isvisible(); }));
    ShowWindow(main.handle(), SW_MINIMIZE);
    opentheaddwindow();
    click(Form2::Ids::Command2);
    EXPECT_TRUE(settle([&] { return GetForegroundWindow() == main.handle(); }));
    EXPECT_FALSE(IsIconic(main.handle()));
}

// After a change of scaling the window is drawn whole at the new size, as one laid out for that
// scaling from the start.
TEST_F(Form2Win32Test, AfterAChangeOfScalingTheWindowIsDrawnWhole)
{
    constexpr UINT newdpi = 192;
    opentheaddwindow();
    RedrawWindow(window.handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);

    Form2 fresh(verses, main, fake.desktop());
    changedpi(fresh.handle(), newdpi, {0, 700, 1400, 1300});
    changedpi(window.handle(), newdpi, {0, 0, 1400, 600});
    ShowWindow(fresh.handle(), SW_SHOWNOACTIVATE);
    for (const HWND shown : {window.handle(), fresh.handle()})
        RedrawWindow(shown, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    ASSERT_EQ(clientsize(window.handle()).cx, clientsize(fresh.handle()).cx);
    // Above the box and the buttons, whose focus and caret differ.
    const auto heading = [&](HWND shown) {
        std::vector<std::uint32_t> image = onscreen(shown);
        const RECT box = childrect(shown, Form2::Ids::Text1);
        image.resize(static_cast<std::size_t>(box.top * clientsize(shown).cx));
        return image;
    };
    EXPECT_TRUE(heading(window.handle()) == heading(fresh.handle()))
        << "something of the layout at 96 dots per inch is still on the screen";
}

TEST_F(Form2Win32Test, TabMovesTheFocusEnterStartsANewLineEscapeDoesNothing)
{
    opentheaddwindow();
    type(L"one");
    presskey(VK_RETURN);
    ASSERT_TRUE(settle([&] { return box() == "one\r\n"; }));
    type(L"two");
    presskey(VK_ESCAPE);
    presskey(VK_TAB);
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Command1); }));
    EXPECT_EQ(box(), "one\r\ntwo");
    presskey(VK_TAB);
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Command2); }));
    presskey(VK_TAB, {VK_SHIFT});
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Command1); }));
    presskey(VK_TAB);
    presskey(VK_ESCAPE);
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Command2); }));
    EXPECT_TRUE(window.isvisible());

    // Enter on the focused Done goes back; it is not a window-wide default.
    presskey(VK_RETURN);
    EXPECT_TRUE(settle([&] { return main.isvisible(); }));
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n");
}

TEST_F(Form2Win32Test, TabRoundIntoTheBoxTypesAfterTheKeptText)
{
    opentheaddwindow();
    type(L"kept");
    presskey(VK_TAB);
    presskey(VK_TAB);
    presskey(VK_TAB);
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Text1); }));
    EXPECT_TRUE(readyfortyping());
    typetext(L" more");
    EXPECT_TRUE(settle([&] { return box() == "kept more"; })) << box();
}

TEST_F(Form2Win32Test, EnterOnTheFocusedAddAdds)
{
    opentheaddwindow();
    type(L"by keys");
    presskey(VK_TAB);
    presskey(VK_RETURN);
    EXPECT_TRUE(settle([&] { return readbytes(file).size() > 19; }));
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n\"by keys\"\r\n");
}

// However a double quote reaches the box, it becomes an apostrophe.
TEST_F(Form2Win32Test, DoubleQuotesBecomeApostrophes)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    const std::wstring verse = L"say \"amen\" now";
    const std::vector<std::pair<const char*, std::function<void()>>> ways{
        {"typed", [&] { typetext(verse); }},
        {"composed by an input method",
         [&] {
             for (const wchar_t c : verse)
                 PostMessageW(text, WM_IME_CHAR, c, 0);
         }},
        {"pasted",
         [&] {
             copy(verse);
             presskey('V', {VK_CONTROL});
         }},
        // What a drop or an accessibility tool does: replace the selection.
        {"dropped",
         [&] { SendMessageW(text, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(verse.c_str())); }},
    };
    for (const auto& [how, put] : ways) {
        SCOPED_TRACE(how);
        SetWindowTextW(text, L"");
        put();
        EXPECT_TRUE(settle([&] { return box().size() == verse.size(); }));
        EXPECT_EQ(box(), "say 'amen' now");
    }
    click(Form2::Ids::Command1);
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n\"say 'amen' now\"\r\n");
}

// What is typed in any script shows as it is: two of its letters look different, where the boxes
// of characters no font has look the same.
TEST_F(Form2Win32Test, TextInEveryScriptIsDrawnInTheBox)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    for (const auto& [script, verse] : versesinscripts) {
        SCOPED_TRACE(script);
        SetWindowTextW(text, L"");
        type(verse);
        EXPECT_EQ(win32::windowtext(text), verse);
        std::vector<std::vector<std::uint32_t>> letters;
        for (const wchar_t letter : verse.substr(0, 2)) {
            SetWindowTextW(text, std::wstring(1, letter).c_str());
            letters.push_back(clientimage(text));
        }
        EXPECT_TRUE(letters[0] != letters[1]) << "drawn as the boxes of missing characters";
    }
}

// Two scripts in the box at once both show: two letters of each look different, where the boxes
// of characters a font lacks look the same.
TEST_F(Form2Win32Test, TwoScriptsShowInTheBoxAtOnce)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    const std::wstring hebrew = L"\u05e9\u05dc\u05d5\u05dd";
    const std::wstring others[] = {L"\u4e2d\u6587", L"\U0001F600\U0001F610"};
    for (const std::wstring& other : others) {
        SetWindowTextW(text, L"");
        const std::wstring verse = L"Hebrew " + hebrew + L" and " + other + L" end";
        type(verse);
        const std::vector<std::uint32_t> image = clientimage(text);
        const SIZE size = clientsize(text);
        // The columns between the edges of the characters at `at` and `next`.
        const auto letter = [&](std::size_t at, std::size_t next) {
            const auto edge = [&](std::size_t i) {
                return GET_X_LPARAM(SendMessageW(text, EM_POSFROMCHAR, i, 0));
            };
            const LONG from = std::min(edge(at), edge(next));
            const LONG to = std::max(edge(at), edge(next));
            std::vector<std::uint32_t> columns;
            for (LONG y = 0; y < size.cy; ++y)
                for (LONG x = std::max(0L, from); x < std::min(to, size.cx); ++x)
                    columns.push_back(image[static_cast<std::size_t>(y * size.cx + x)]);
            return columns;
        };
        // The first two letters of each script: one UTF-16 unit each, or two.
        for (const auto& [script, units] : {std::pair{&hebrew, 1}, std::pair{&other, 2}}) {
            const std::size_t at = verse.find(*script);
            const auto unit = static_cast<std::size_t>(units);
            SCOPED_TRACE(at);
            EXPECT_TRUE(letter(at, at + unit) != letter(at + unit, at + 2 * unit))
                << "drawn as the boxes of missing characters";
        }
    }
}

// The box's font changes and what goes into it, in the order the box was told of them.
std::vector<std::string> boxevents;
WNDPROC boxprocedure = nullptr;

LRESULT CALLBACK recordboxevents(HWND box, UINT message, WPARAM wparam, LPARAM lparam)
{
    if (message == WM_SETFONT)
        boxevents.push_back("font");
    else if (message == EM_REPLACESEL)
        boxevents.push_back("text");
    return CallWindowProcW(boxprocedure, box, message, wparam, lparam);
}

// A paste that needs a stand-in face takes it before it goes in: the box lays a long paste out
// once, in the face it shows it in, not a second time when the face changes.
TEST_F(Form2Win32Test, APasteTakesTheFaceItNeedsBeforeItGoesIn)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    boxevents.clear();
    boxprocedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordboxevents)));
    std::wstring georgian;
    while (georgian.size() < 2'000)
        georgian += L"\u10da\u10dd\u10ea\u10d5\u10d0 ";
    copy(georgian);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::windowtext(text) == georgian; }));
    SetWindowLongPtrW(text, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(boxprocedure));
    EXPECT_EQ(boxevents, (std::vector<std::string>{"font", "text"}));
}

// Chinese and Georgian at once, which no one of the faces here has: each script's two letters
// look different, where the boxes of characters a face lacks look the same. Pasted, then typed
// on, then cleared as Add leaves the box.
TEST_F(Form2Win32Test, TwoStandInScriptsShowInTheBoxAtOnce)
{
    opentheaddwindow();
    const std::wstring chinese = L"\u7948\u7977";
    const std::wstring georgian = L"\u10da\u10dd";
    const auto textbox = [&] { return control(Form2::Ids::Text1); };
    const auto shown = [&](const std::wstring& pasted, const std::wstring& typed) {
        SetWindowTextW(textbox(), L"");
        EXPECT_TRUE(settle([&] { return !win32::versebox::isrich(textbox()); }));
        SetFocus(textbox());
        copy(pasted);
        presskey('V', {VK_CONTROL});
        EXPECT_TRUE(settle([&] { return win32::windowtext(textbox()) == pasted; }));
        type(typed);
        // The caret blinks: it is in the button while the window is looked at.
        SetFocus(control(Form2::Ids::Command1));
        // A box of the rich kind takes the faces of what was typed once it has handled the key.
        const std::wstring verse = pasted + typed;
        std::vector<std::uint32_t> image;
        EXPECT_TRUE(settle([&] {
            if (win32::windowtext(textbox()) != verse)
                return false;
            UpdateWindow(window.handle());
            const std::vector<std::uint32_t> now = onscreen(window.handle());
            const bool same = now == image;
            image = now;
            return same;
        }));
        return image;
    };
    const std::vector<std::uint32_t> both = shown(chinese + L" ", georgian);
    EXPECT_TRUE(both != shown(chinese.substr(0, 1) + chinese.substr(0, 1) + L" ", georgian))
        << "the Chinese drawn as the boxes of missing characters";
    EXPECT_TRUE(both != shown(chinese + L" ", georgian.substr(0, 1) + georgian.substr(0, 1)))
        << "the Georgian drawn as the boxes of missing characters";
    EXPECT_TRUE(both == shown(chinese + L" ", georgian)) << "the same text drawn otherwise";
}

// The box that gives each script its face keeps the text as it came, whatever it holds, and the
// user's selection where it was; Add takes it as typed. A paste that needs it goes straight into
// it: the plain box never lays the text out.
TEST_F(Form2Win32Test, TheBoxOfManyFacesKeepsTheTextAndTheSelection)
{
    opentheaddwindow();
    // Runs enough that the box takes them all at once, as rich text.
    std::wstring verse = L"\r\n";
    for (int line = 0; line < 5; ++line)
        verse += L"\u7948\u7977 {Pray} C:\\ \u10da\u10dd\tend\r\n";
    verse += L"\uff01\U0001F64F\r\n\r\nlast";
    const auto textbox = [&] { return control(Form2::Ids::Text1); };
    boxevents.clear();
    boxprocedure = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(textbox(), GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&recordboxevents)));
    copy(verse);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::versebox::isrich(textbox()); }))
        << "Chinese and Georgian fit one face here: the test shows nothing";
    EXPECT_EQ(std::count(boxevents.begin(), boxevents.end(), "text"), 0);
    EXPECT_EQ(win32::windowtext(textbox()), verse);
    EXPECT_EQ(GetFocus(), textbox());
    CHARRANGE selection{};
    SendMessageW(textbox(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
    // The rich box counts each CR LF as one.
    const auto end = static_cast<LONG>(verse.size()) -
                     static_cast<LONG>(std::count(verse.begin(), verse.end(), L'\n'));
    EXPECT_EQ(selection.cpMin, end);
    EXPECT_EQ(selection.cpMax, end);
    // Typed on at the end, a new line and a letter.
    presskey(VK_RETURN);
    EXPECT_TRUE(settle([&] { return win32::windowtext(textbox()) == verse + L"\r\n"; }));
    type(L"\u10da");
    const std::wstring typed = verse + L"\r\n\u10da";
    EXPECT_TRUE(settle([&] { return win32::windowtext(textbox()) == typed; }))
        << win32::narrow(win32::windowtext(textbox()));
    click(Form2::Ids::Command1);
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n\"" + win32::narrow(typed) + "\"\r\n");
    EXPECT_TRUE(settle([&] { return !win32::versebox::isrich(textbox()); }));
    EXPECT_EQ(box(), "");
    EXPECT_TRUE(GetWindowLongPtrW(textbox(), GWL_STYLE) & WS_VSCROLL) << "the scroll bar lost";
}

// Ctrl+Z in the box of many faces takes back what was typed or pasted, Ctrl+Y does it again: the
// faces the box gives the new text are no steps of the user's, and a word typed in one face is one
// step, in the face it needs as it goes in.
TEST_F(Form2Win32Test, UndoInTheBoxOfManyFacesTakesBackWhatWasTyped)
{
    opentheaddwindow();
    const auto textbox = [&] { return control(Form2::Ids::Text1); };
    copy(L"\u7948\u7977 \u10da\u10dd ");
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::versebox::isrich(textbox()); }));
    const std::wstring before = win32::windowtext(textbox());
    const auto holds = [&](const std::wstring& text) {
        return settle([&] { return win32::windowtext(textbox()) == text; });
    };
    for (const std::wstring typed : {L"\u10da\u10dd", L"\u7948\u7977", L"\U0001F64F", L"Pray"}) {
        SCOPED_TRACE(win32::narrow(typed));
        type(typed);
        presskey('Z', {VK_CONTROL});
        EXPECT_TRUE(holds(before)) << win32::narrow(win32::windowtext(textbox()));
        presskey('Y', {VK_CONTROL});
        EXPECT_TRUE(holds(before + typed)) << win32::narrow(win32::windowtext(textbox()));
        presskey('Z', {VK_CONTROL});
        ASSERT_TRUE(holds(before));
    }
    // A paste of more runs than a key makes, which goes in again as rich text.
    std::wstring verse;
    for (int line = 0; line < 5; ++line)
        verse += L"\u7948\u7977 Pray \u10da\u10dd\r\n";
    copy(verse);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(holds(before + verse));
    presskey('Z', {VK_CONTROL});
    EXPECT_TRUE(holds(before)) << win32::narrow(win32::windowtext(textbox()));
}

// A box that became the rich one as a key was typed holds none of the user's steps to take back:
// Ctrl+Z then leaves the faces it gave the text as they are.
TEST_F(Form2Win32Test, UndoInANewBoxOfManyFacesKeepsItsFaces)
{
    opentheaddwindow();
    const auto textbox = [&] { return control(Form2::Ids::Text1); };
    copy(L"\u7948\u7977 ");
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::windowtext(textbox()) == L"\u7948\u7977 "; }));
    type(L"\u10da");
    ASSERT_TRUE(settle([&] { return win32::versebox::isrich(textbox()); }));
    const auto facesofall = [&] {
        std::wstring faces;
        const LONG length = GetWindowTextLengthW(textbox());
        for (LONG at = 0; at < length; ++at) {
            CHARRANGE one{at, at + 1};
            SendMessageW(textbox(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&one));
            CHARFORMAT2W format{};
            format.cbSize = sizeof format;
            SendMessageW(textbox(), EM_GETCHARFORMAT, SCF_SELECTION,
                         reinterpret_cast<LPARAM>(&format));
            faces += std::wstring(format.szFaceName) + L";";
        }
        CHARRANGE end{length, length};
        SendMessageW(textbox(), EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        return faces;
    };
    const std::wstring text = win32::windowtext(textbox());
    const std::wstring faces = facesofall();
    presskey('Z', {VK_CONTROL});
    // Ctrl+A after it marks when it was handled.
    presskey('A', {VK_CONTROL});
    ASSERT_TRUE(settle([&] {
        CHARRANGE all{};
        SendMessageW(textbox(), EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&all));
        return all.cpMin == 0 && all.cpMax > 0;
    }));
    EXPECT_EQ(win32::windowtext(textbox()), text);
    EXPECT_EQ(win32::narrow(facesofall()), win32::narrow(faces));
}

// What Ctrl+V or Shift+Insert puts in the box of many faces is the clipboard's plain text, as in
// the plain box, never the rich text another program put beside it.
TEST_F(Form2Win32Test, ThePasteIntoTheBoxOfManyFacesIsPlainText)
{
    opentheaddwindow();
    const auto textbox = [&] { return control(Form2::Ids::Text1); };
    const std::wstring verse = L"\u7948\u7977 \u10da\u10dd ";
    copy(verse);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::versebox::isrich(textbox()); }));
    for (const auto& [key, modifier] :
         {std::pair<WORD, WORD>{'V', VK_CONTROL}, {VK_INSERT, VK_SHIFT}}) {
        SCOPED_TRACE(key);
        const std::wstring before = win32::windowtext(textbox());
        {
            const win32::OpenClipboard clipboard(window.handle());
            EmptyClipboard();
            constexpr wchar_t plain[] = L"plain \"text\"";
            win32::ScopedGlobal text(GlobalAlloc(GMEM_MOVEABLE, sizeof plain));
            std::memcpy(win32::LockedGlobal(text.get()).data(), plain, sizeof plain);
            if (SetClipboardData(CF_UNICODETEXT, text.get()))
                static_cast<void>(text.release());
            constexpr char rich[] = "{\\rtf1\\ansi {\\b bold rich}}";
            win32::ScopedGlobal formatted(GlobalAlloc(GMEM_MOVEABLE, sizeof rich));
            std::memcpy(win32::LockedGlobal(formatted.get()).data(), rich, sizeof rich);
            if (SetClipboardData(RegisterClipboardFormatW(L"Rich Text Format"), formatted.get()))
                static_cast<void>(formatted.release());
        }
        presskey(key, {modifier});
        EXPECT_TRUE(settle([&] { return win32::windowtext(textbox()) != before; }));
        EXPECT_EQ(win32::windowtext(textbox()), before + L"plain 'text'");
    }
}

// Far more than the longest verse the reader shows whole arrives whole; a paste beyond what the box
// holds is cut, and the user is told so.
TEST_F(Form2Win32Test, ALongPasteArrivesWholeAndACutOneIsToldOf)
{
    opentheaddwindow();
    const auto length = [&] { return win32::windowtext(control(Form2::Ids::Text1)).size(); };
    std::wstring longtext;
    while (longtext.size() < 100'000)
        longtext += L"Pray without ceasing.\r\n";
    longtext.resize(100'000);
    copy(longtext);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return length() > 0; }));
    EXPECT_EQ(win32::windowtext(control(Form2::Ids::Text1)), longtext);
    EXPECT_TRUE(fake.messages.empty());

    copy(longtext.substr(0, 40'000));
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return !fake.messages.empty(); })) << length();
    // The last line end, CR LF, did not fit whole: the cut is before its CR.
    EXPECT_EQ(length(), std::size_t{win32::versebox::limit} - 1);
    EXPECT_EQ(fake.messages, std::vector<std::string>{"The box holds at most 131072 characters: "
                                                      "the rest of the text was left out."});
}

// A paste cut where the box is full ends on a whole character, as the user sees one.
struct CutPaste
{
    const char* name;
    // What follows the letters that fill the box but for `room` characters.
    std::wstring tail;
    std::size_t room;
    // How much of the tail is kept.
    std::size_t kept;
};

void PrintTo(const CutPaste& cut, std::ostream* out)
{
    *out << cut.name;
}

class Form2Win32CutPasteTest : public Form2Win32Test, public testing::WithParamInterface<CutPaste>
{
};

TEST_P(Form2Win32CutPasteTest, APasteCutAtTheLimitEndsOnAWholeCharacter)
{
    const CutPaste& cut = GetParam();
    opentheaddwindow();
    const std::wstring filler = lines(static_cast<std::size_t>(win32::versebox::limit) - cut.room);
    copy(filler + cut.tail);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return !fake.messages.empty(); }));
    const std::wstring shown = win32::windowtext(control(Form2::Ids::Text1));
    EXPECT_TRUE(shown.starts_with(filler));
    EXPECT_EQ(shown.substr(filler.size()), cut.tail.substr(0, cut.kept));
    EXPECT_EQ(fake.messages.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Form2Win32Test, Form2Win32CutPasteTest,
    testing::Values(CutPaste{"Surrogates", L"\U0001F600bbbbbb", 1, 0},
                    CutPaste{"SurrogatesThatFit", L"\U0001F600bbbbbb", 2, 2},
                    CutPaste{"LineEnd", L"\r\nbbbbbb", 1, 0},
                    CutPaste{"LineEndThatFits", L"\r\nbbbbbb", 2, 2},
                    CutPaste{"CombiningMark", L"e\u0301bbbbbb", 1, 0},
                    CutPaste{"CombiningMarks", L"e\u0301\u0323bbbbbb", 2, 0},
                    CutPaste{"CombiningMarksThatFit", L"e\u0301\u0323bbbbbb", 3, 3},
                    CutPaste{"Flag", L"\U0001F1E9\U0001F1EAbbbbbb", 2, 0},
                    CutPaste{"FlagThatFits", L"\U0001F1E9\U0001F1EAbbbbbb", 4, 4},
                    CutPaste{"SkinTone", L"\U0001F44D\U0001F3FDbbbbbb", 2, 0},
                    CutPaste{"JoinedEmoji", L"\U0001F468\u200D\U0001F469bbbbbb", 3, 0},
                    // A letter carries 30 marks as one character; the 31st and 62nd start one.
                    CutPaste{"ManyMarksOnALetter", L"e" + std::wstring(100, L'\u0301') + L"bbbbbb",
                             80, 62}),
    [](const testing::TestParamInfo<CutPaste>& info) { return std::string(info.param.name); });

// A key typed into a full box leaves nothing out: it goes nowhere, as the box is full, and the
// user is not told of a cut.
TEST_F(Form2Win32Test, AKeyTypedIntoAFullBoxSaysNothing)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    const std::wstring full = lines(static_cast<std::size_t>(win32::versebox::limit));
    SetWindowTextW(text, full.c_str());
    SendMessageW(text, EM_SETSEL, full.size(), static_cast<LPARAM>(full.size()));
    typetext(L"x");
    presskey(VK_BACK);
    ASSERT_TRUE(settle([&] { return win32::windowtext(text).size() == full.size() - 1; }));
    EXPECT_EQ(win32::windowtext(text), full.substr(0, full.size() - 1));
    EXPECT_TRUE(fake.messages.empty());
}

// A paste replaces the selection: what fits in the room the selection leaves goes in whole.
TEST_F(Form2Win32Test, APasteOverASelectionInANearlyFullBoxGoesInWhole)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    constexpr std::size_t room = 10;
    constexpr std::size_t selected = 20;
    const std::wstring before = lines(static_cast<std::size_t>(win32::versebox::limit) - room);
    SetWindowTextW(text, before.c_str());
    SendMessageW(text, EM_SETSEL, 0, selected);
    const std::wstring pasted(room + selected, L'b');
    copy(pasted);
    presskey('V', {VK_CONTROL});
    ASSERT_TRUE(settle([&] { return win32::windowtext(text) != before; }));
    EXPECT_EQ(win32::windowtext(text), pasted + before.substr(selected));
    EXPECT_TRUE(fake.messages.empty());
}

// A verse that needed a stand-in face leaves the emptied box in the system's font again, as it was
// before the verse was typed.
TEST_F(Form2Win32Test, AfterAddTheEmptiedBoxHasTheSystemsFontAgain)
{
    opentheaddwindow();
    const HWND text = control(Form2::Ids::Text1);
    const auto font = [](HWND control) { return SendMessageW(control, WM_GETFONT, 0, 0); };
    type(L"\u10da\u10dd\u10ea\u10d5\u10d0");
    ASSERT_NE(font(text), font(control(Form2::Ids::Command1)))
        << "the system's font has Georgian: the test shows nothing";
    click(Form2::Ids::Command1);
    EXPECT_EQ(box(), "");
    EXPECT_EQ(font(text), font(control(Form2::Ids::Command1)));
}

TEST_F(Form2Win32Test, AddAppendsTheTextAsOneRecordAndEmptiesTheBox)
{
    opentheaddwindow();
    click(Form2::Ids::Command1);
    type(L"Jes\u00fas \u2014 ora");
    click(Form2::Ids::Command1);
    EXPECT_EQ(box(), "");
    EXPECT_TRUE(window.isvisible());
    EXPECT_EQ(readbytes(file),
              "\"first\"\r\n\"second\"\r\n\"\"\r\n\"Jes\xC3\xBAs \xE2\x80\x94 ora\"\r\n");
    EXPECT_TRUE(fake.messages.empty());
}

TEST_F(Form2Win32Test, AfterAddTheMainWindowShowsTheFirstRecord)
{
    clickat(main.handle(), {10, 200});
    ASSERT_TRUE(settle([&] { return mainverse() == "second"; }));
    opentheaddwindow();
    type(L"new one");
    click(Form2::Ids::Command1);
    EXPECT_EQ(mainverse(), "first");
    click(Form2::Ids::Command2);
    EXPECT_TRUE(settle([&] { return main.isvisible(); }));
    EXPECT_EQ(mainverse(), "first");
}

TEST_F(Form2Win32Test, AFailedAddSaysWhyAndKeepsTheFileAndTheText)
{
    const std::string before = readbytes(file);
    opentheaddwindow();
    type(L"not now");
    {
        const HeldAgainstWriting held(file);
        click(Form2::Ids::Command1);
    }
    EXPECT_EQ(readbytes(file), before);
    EXPECT_EQ(box(), "not now");
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_NE(fake.messages[0].find("The verse was not added."), std::string::npos);
    EXPECT_NE(fake.messages[0].find("prayerv.txt"), std::string::npos) << fake.messages[0];
    EXPECT_TRUE(fake.failures.empty());
    EXPECT_TRUE(window.isvisible());
    EXPECT_TRUE(verses.isopen());
}

// Whenever the window is shown and after every Add, what is typed goes into the box, after any
// text kept there.
TEST_F(Form2Win32Test, TheBoxIsReadyForTyping)
{
    opentheaddwindow();
    EXPECT_TRUE(readyfortyping());

    type(L"added");
    presskey(VK_TAB);
    presskey(VK_SPACE);
    ASSERT_TRUE(settle([&] { return box().empty(); }));
    EXPECT_TRUE(settle([&] { return readyfortyping(); }));

    type(L"kept");
    SendMessageW(control(Form2::Ids::Text1), EM_SETSEL, 0, 0);
    {
        const HeldAgainstWriting held(file);
        click(Form2::Ids::Command1);
    }
    EXPECT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(box(), "kept");
    EXPECT_TRUE(readyfortyping());

    // Left with the focus on Done, shown again.
    SendMessageW(control(Form2::Ids::Text1), EM_SETSEL, 0, 0);
    SetFocus(control(Form2::Ids::Command2));
    click(Form2::Ids::Command2);
    ASSERT_TRUE(settle([&] { return main.isvisible(); }));
    opentheaddwindow();
    EXPECT_TRUE(settle([&] { return readyfortyping(); }));
    type(L" too");
    click(Form2::Ids::Command1);
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n\"added\"\r\n\"kept too\"\r\n");
}

// The default-button look follows the focus, as in every dialog: on a button the focus is on,
// and on none while the caret is in the box, where Enter starts a new line.
TEST_F(Form2Win32Test, TheDefaultButtonFollowsTheFocus)
{
    const auto isdefault = [&](int button) {
        return (GetWindowLongPtrW(control(button), GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
    };
    opentheaddwindow();
    EXPECT_FALSE(isdefault(Form2::Ids::Command1));
    EXPECT_FALSE(isdefault(Form2::Ids::Command2));
    presskey(VK_TAB);
    presskey(VK_TAB);
    ASSERT_TRUE(settle([&] { return GetFocus() == control(Form2::Ids::Command2); }));
    EXPECT_TRUE(isdefault(Form2::Ids::Command2));
    presskey(VK_RETURN);
    ASSERT_TRUE(settle([&] { return main.isvisible(); }));
    opentheaddwindow();
    ASSERT_TRUE(settle([&] { return readyfortyping(); }));
    EXPECT_FALSE(isdefault(Form2::Ids::Command2)) << "Done keeps the default look";
    EXPECT_FALSE(isdefault(Form2::Ids::Command1));
    presskey(VK_RETURN);
    EXPECT_TRUE(settle([&] { return box() == "\r\n"; })) << "Enter in the box starts a new line";
}

// While an Add waits for another program's lock on the verse file, the windows paint and take no
// click or key: what the user does meanwhile comes once the Add is done. Let in, a second press of
// Add would add the verse again from inside the first, and what was typed would go into the box
// the first then empties.
TEST_F(Form2Win32Test, AnAddWaitingForTheFileTakesNoInput)
{
    auto lock = std::make_unique<LockedByAnother>(file);
    ASSERT_TRUE(lock->locked());
    // Once the Add waits, as the program does: Space, a second press of the focused Add, then two
    // letters. The other program lets go of the file well before the Add would give up.
    std::optional<std::chrono::steady_clock::time_point> pressed;
    fake.onwait = [&, wait = win32::systemdesktop(window, fake.failed).waitpainting](
                      std::chrono::milliseconds time) {
        if (!pressed) {
            pressed = std::chrono::steady_clock::now();
            presskey(VK_SPACE);
            typetext(L"ab");
        } else if (std::chrono::steady_clock::now() - *pressed > orlinde::lockpatience / 4) {
            lock.reset();
        }
        wait(time);
    };
    opentheaddwindow();
    type(L"once");
    SetFocus(control(Form2::Ids::Command1));

    click(Form2::Ids::Command1);
    EXPECT_FALSE(lock) << "the Add did not wait for the lock";
    EXPECT_EQ(readbytes(file), "\"first\"\r\n\"second\"\r\n\"once\"\r\n");
    EXPECT_TRUE(fake.messages.empty());
    // What was held back comes now, to the box the Add left ready for typing.
    EXPECT_TRUE(settle([&] { return box() == " ab"; })) << box();
}

TEST_F(Form2Win32Test, AFailedAddOntoAFileThatCannotBeReadAgainKeepsTheVerseAndGoesOn)
{
    opentheaddwindow();
    verses.close();
    fs::remove(file);
    fs::create_directory(file);
    type(L"kept");
    click(Form2::Ids::Command1);
    EXPECT_TRUE(fake.failures.empty());
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0].rfind("The verse was not added.\n", 0), 0u) << fake.messages[0];
    EXPECT_EQ(box(), "kept");
}

} // namespace
