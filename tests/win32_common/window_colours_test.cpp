// The windows' colours under the user's colour schemes, each taken while the windows are shown, as
// a user changes them: the design's orange with the verse in black, whatever the system's text
// colour, or under high contrast the system's own window and text colours throughout. The test
// answers the windows' question whether high contrast is on itself, since wine keeps it off.

#include "fake_desktop.h"
#include "import_slot.h"
#include "win32/form2.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

using win32::Form1;
using win32::Form2;

namespace {

bool highcontrast = false;
decltype(&SystemParametersInfoW) realparameters = nullptr;

BOOL WINAPI parameters(UINT action, UINT number, void* value, UINT update)
{
    if (action != SPI_GETHIGHCONTRAST || !value)
        return realparameters(action, number, value, update);
    auto* const contrast = static_cast<HIGHCONTRASTW*>(value);
    contrast->dwFlags = HCF_AVAILABLE | (highcontrast ? HCF_HIGHCONTRASTON : 0);
    contrast->lpszDefaultScheme = nullptr;
    return TRUE;
}

// The test's own imports are the windows' own: they are linked into it.
struct Hooked
{
    Hooked()
    {
        if (ULONG_PTR* const slot = importslot("user32.dll", "SystemParametersInfoW"))
            realparameters = reinterpret_cast<decltype(realparameters)>(
                replaceimport(slot, reinterpret_cast<ULONG_PTR>(&parameters)));
    }
} const hooked;

constexpr std::uint32_t pixel(COLORREF colour)
{
    return (static_cast<std::uint32_t>(GetRValue(colour)) << 16) |
           (static_cast<std::uint32_t>(GetGValue(colour)) << 8) | GetBValue(colour);
}

// How light a 0x00RRGGBB colour looks, and how two of them stand apart, as the web's
// accessibility guidelines measure them.
double luminance(std::uint32_t colour)
{
    const auto channel = [&](int shift) {
        const double value = ((colour >> shift) & 0xFF) / 255.0;
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(16) + 0.7152 * channel(8) + 0.0722 * channel(0);
}

double contrast(std::uint32_t one, std::uint32_t other)
{
    const double a = luminance(one) + 0.05;
    const double b = luminance(other) + 0.05;
    return std::max(a, b) / std::min(a, b);
}

// The most a label's text stands apart from its background, its top left pixel.
double textcontrast(const std::vector<std::uint32_t>& label)
{
    double most = 1;
    for (const std::uint32_t p : label)
        most = std::max(most, contrast(p, label.front()));
    return most;
}

// The colour a window fills its background with.
std::uint32_t erased(HWND window)
{
    const BITMAPINFO format = topdownformat(clientsize(window));
    const win32::ScopedDC dc(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    const win32::ScopedBitmap bitmap(
        CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const HGDIOBJ previous = SelectObject(dc.get(), bitmap.get());
    SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.get()), 0);
    GdiFlush();
    const std::uint32_t colour = *static_cast<const std::uint32_t*>(bits);
    SelectObject(dc.get(), previous);
    return colour;
}

struct Scheme
{
    const char* name;
    bool high;
    COLORREF window;
    COLORREF text;
    // What the windows show.
    COLORREF background;
    COLORREF verse;
};

void PrintTo(const Scheme& scheme, std::ostream* out)
{
    *out << scheme.name;
}

class Colours : public VerseFolder, public testing::WithParamInterface<Scheme>
{
protected:
    ~Colours() override
    {
        highcontrast = false;
        SetSysColors(static_cast<int>(std::size(elements)), elements, saved);
    }

    // Turns to `scheme` as the system does, telling the windows shown.
    void turnto(const Scheme& scheme)
    {
        highcontrast = scheme.high;
        const COLORREF colours[] = {scheme.window, scheme.text};
        SetSysColors(static_cast<int>(std::size(elements)), elements, colours);
        for (const HWND window : {form1.handle(), form2.handle()})
            SendMessageW(window, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
    }

    static constexpr int elements[] = {COLOR_WINDOW, COLOR_WINDOWTEXT};
    const COLORREF saved[2] = {GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOWTEXT)};
    FakeDesktop fake;
    Form1 form1{verses, fake.desktop()};
    Form2 form2{verses, form1, fake.desktop()};
};

TEST_P(Colours, FollowTheUsersScheme)
{
    const Scheme& scheme = GetParam();
    form1.load();
    form1.show();
    ShowWindow(form2.handle(), SW_SHOWNOACTIVATE);
    ASSERT_TRUE(pumpuntil([&] { return IsWindowVisible(form2.handle()) != 0; }, form1, form2));
    turnto(scheme);
    const std::uint32_t background = pixel(scheme.background);
    for (const HWND window : {form1.handle(), form2.handle()})
        EXPECT_EQ(erased(window), background) << "background";

    const std::vector<std::uint32_t> verse =
        clientimage(GetDlgItem(form1.handle(), Form1::Ids::Label2));
    EXPECT_EQ(verse.front(), background);
    EXPECT_NE(std::find(verse.begin(), verse.end(), pixel(scheme.verse)), verse.end())
        << "the verse is not in its colour";
    EXPECT_GE(textcontrast(verse), 4.5);
    if (scheme.high) {
        for (const HWND window : {form1.handle(), form2.handle()}) {
            const int id = window == form1.handle() ? Form1::Ids::Label1 : Form2::Ids::Label1;
            const std::vector<std::uint32_t> heading = clientimage(GetDlgItem(window, id));
            EXPECT_EQ(heading.front(), background);
            EXPECT_GE(textcontrast(heading), 4.5) << "the heading cannot be read";
        }
    }
}

constexpr COLORREF orange = RGB(255, 192, 128);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF white = RGB(255, 255, 255);

INSTANTIATE_TEST_SUITE_P(
    Schemes, Colours,
    testing::Values(Scheme{"usual", false, white, black, orange, black},
                    Scheme{"white_text_without_high_contrast", false, black, white, orange, black},
                    Scheme{"high_contrast_white_on_black", true, black, white, black, white},
                    Scheme{"high_contrast_black_on_white", true, white, black, white, black}),
    [](const testing::TestParamInfo<Scheme>& info) { return info.param.name; });

} // namespace
