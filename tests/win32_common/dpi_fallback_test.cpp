// The windows on a Windows that lacks the calls for each monitor's DPI (Windows 7 and 8.1): the
// look-up of every one of them fails, and the windows are laid out for the system's DPI all the
// same, as they are where the calls are there. Run at each scaling by at_each_scaling.sh, which
// says which in ORLINDE_SCALING.

#include "fake_desktop.h"
#include "win32/form2.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using win32::DpiCalls;
using win32::Form1;
using win32::Form2;

namespace {

// Where the windows' parts are in pixels, worked out by hand from their places in twips.
struct Layout
{
    UINT dpi;
    SIZE mainclient;
    RECT heading;
    RECT verse;
    LONG headingheight; // 22.5 points
    LONG verseheight;   // 13.5 points
    SIZE addclient;
    RECT box;
    RECT addbutton;
    RECT donebutton;
};

constexpr Layout layouts[] = {
    {96,
     {671, 217},
     {152, 8, 497, 57},
     {40, 48, 609, 545},
     -30,
     -18,
     {603, 132},
     {16, 40, 513, 73},
     {520, 40, 585, 73},
     {464, 80, 585, 113}},
    {144,
     {1007, 326},
     {228, 12, 746, 86},
     {60, 72, 914, 818},
     -45,
     -27,
     {905, 198},
     {24, 60, 770, 110},
     {780, 60, 878, 110},
     {696, 120, 878, 170}},
    {192,
     {1342, 434},
     {304, 16, 994, 114},
     {80, 96, 1218, 1090},
     -60,
     -36,
     {1206, 264},
     {32, 80, 1026, 146},
     {1040, 80, 1170, 146},
     {928, 160, 1170, 226}},
};

// The scaling the wine prefix was set to before the test started: 100 % unless told otherwise.
UINT scaling()
{
    const char* const told = std::getenv("ORLINDE_SCALING");
    return told ? static_cast<UINT>(std::strtoul(told, nullptr, 10)) : 96;
}

const Layout* layoutfor(UINT dpi)
{
    for (const Layout& layout : layouts)
        if (layout.dpi == dpi)
            return &layout;
    return nullptr;
}

// Finds nothing, as on a Windows older than 10.
FARPROC nothing(const char*)
{
    return nullptr;
}

// A window and its controls as the user sees them laid out: their sizes, places and fonts.
std::string shape(HWND window)
{
    RECT frame;
    GetWindowRect(window, &frame);
    const SIZE client = clientsize(window);
    std::string shape = "frame " + std::to_string(frame.right - frame.left) + "x" +
                        std::to_string(frame.bottom - frame.top) + " client " +
                        std::to_string(client.cx) + "x" + std::to_string(client.cy) + "\n";
    for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        const int id = GetDlgCtrlID(child);
        const RECT at = childrect(window, id);
        const LOGFONTW font = controlfont(window, id);
        shape += "control " + std::to_string(id) + " at " + std::to_string(at.left) + "," +
                 std::to_string(at.top) + "-" + std::to_string(at.right) + "," +
                 std::to_string(at.bottom) + " font " + win32::narrow(font.lfFaceName) + " " +
                 std::to_string(font.lfHeight) + (font.lfItalic ? " italic" : "") + "\n";
    }
    return shape;
}

class DpiFallbackTest : public VerseFolder
{
protected:
    void SetUp() override
    {
        ASSERT_NE(layoutfor(dpi), nullptr) << "no layout worked out for " << dpi << " dpi";
        layout = *layoutfor(dpi);
    }

    // The main window's parts are where `expected` has them.
    void expectmainlaidout(const Layout& expected)
    {
        const HWND window = main.handle();
        const SIZE client = clientsize(window);
        EXPECT_EQ(client.cx, expected.mainclient.cx);
        EXPECT_EQ(client.cy, expected.mainclient.cy);
        EXPECT_EQ(childrect(window, Form1::Ids::Label1), expected.heading);
        EXPECT_EQ(childrect(window, Form1::Ids::Label2), expected.verse);
        EXPECT_EQ(controlfont(window, Form1::Ids::Label1).lfHeight, expected.headingheight);
        EXPECT_EQ(controlfont(window, Form1::Ids::Label2).lfHeight, expected.verseheight);
    }

    // The add-verse window's parts are where `expected` has them, its box and buttons in the
    // system's font for their DPI as Windows 10 gives it, its height within `slack` pixels.
    void expectaddlaidout(const Layout& expected, LONG slack = 0)
    {
        const HWND window = add.handle();
        const SIZE client = clientsize(window);
        EXPECT_EQ(client.cx, expected.addclient.cx);
        EXPECT_EQ(client.cy, expected.addclient.cy);
        EXPECT_EQ(childrect(window, Form2::Ids::Text1), expected.box);
        EXPECT_EQ(childrect(window, Form2::Ids::Command1), expected.addbutton);
        EXPECT_EQ(childrect(window, Form2::Ids::Command2), expected.donebutton);
        const LOGFONTW system = DpiCalls::system().messagefont(expected.dpi);
        for (const int id : {Form2::Ids::Text1, Form2::Ids::Command1, Form2::Ids::Command2}) {
            const LOGFONTW font = controlfont(window, id);
            EXPECT_NEAR(font.lfHeight, system.lfHeight, slack) << "control " << id;
            EXPECT_STREQ(font.lfFaceName, system.lfFaceName) << "control " << id;
        }
    }

    const UINT dpi = scaling();
    Layout layout{};
    const DpiCalls without{nothing};
    FakeDesktop fake;
    Form1 main{verses, fake.desktop(), without};
    Form2 add{verses, main, fake.desktop(), without};
};

TEST_F(DpiFallbackTest, TheDpiIsTheSystemsFromTheScreen)
{
    EXPECT_EQ(without.systemdpi(), dpi);
    EXPECT_EQ(without.windowdpi(main.handle()), dpi);
    EXPECT_EQ(main.dpi(), dpi);
    EXPECT_EQ(add.dpi(), dpi);
}

TEST_F(DpiFallbackTest, TheWindowsAreLaidOutForTheSystemsDpi)
{
    expectmainlaidout(layout);
    expectaddlaidout(layout);
}

// Frames, places and fonts are what the calls for each monitor's DPI make of them.
TEST_F(DpiFallbackTest, TheWindowsLookAsWhereTheCallsAreThere)
{
    ASSERT_EQ(DpiCalls::system().windowdpi(main.handle()), dpi)
        << "wine has the calls for each monitor's DPI";
    Form1 withcalls(verses, fake.desktop());
    Form2 addwithcalls(verses, withcalls, fake.desktop());
    EXPECT_EQ(shape(main.handle()), shape(withcalls.handle()));
    EXPECT_EQ(shape(add.handle()), shape(addwithcalls.handle()));
}

// Windows 8.1 tells a window moved to a monitor of another scaling its new DPI, but has none of
// the calls: the windows are laid out for that DPI, their frames as the system keeps them. The
// system's font comes sized for the system's DPI, in whole pixels, and is scaled from that: its
// height may be rounded the other way than where the system sizes it for the new DPI itself.
TEST_F(DpiFallbackTest, AWindowMovedToAMonitorOfAnotherDpiIsLaidOutForIt)
{
    for (const Layout& other : layouts) {
        if (other.dpi == dpi)
            continue;
        SCOPED_TRACE(std::to_string(other.dpi) + " dpi");
        changedpi(main.handle(), other.dpi, {0, 0, 1400, 600});
        changedpi(add.handle(), other.dpi, {0, 700, 1400, 1000});
        expectmainlaidout(other);
        expectaddlaidout(other, 1);
    }
}

} // namespace
