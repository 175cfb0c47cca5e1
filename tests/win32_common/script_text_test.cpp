#include "win32_common/scoped_handles.h"
#include "win32_common/script_text.h"
#include "win32_common/window_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using win32::Drawing;

// The verse label's size and font at 100 % scaling.
constexpr SIZE labelsize{569, 497};
constexpr UINT dpi = 96;
constexpr std::uint32_t paper = 0x00FFC080;

// `text` drawn as the verse label draws it, one 0x00RRGGBB value a pixel, row by row.
std::vector<std::uint32_t> drawn(const std::wstring& text, Drawing drawing)
{
    BITMAPINFO format{};
    format.bmiHeader.biSize = sizeof format.bmiHeader;
    format.bmiHeader.biWidth = labelsize.cx;
    format.bmiHeader.biHeight = -labelsize.cy;
    format.bmiHeader.biPlanes = 1;
    format.bmiHeader.biBitCount = 32;
    format.bmiHeader.biCompression = BI_RGB;
    const win32::ScopedDC dc(CreateCompatibleDC(nullptr));
    void* bits = nullptr;
    const win32::ScopedBitmap bitmap(
        CreateDIBSection(dc.get(), &format, DIB_RGB_COLORS, &bits, nullptr, 0));
    const win32::ScopedFont font = win32::look::labelfont(13.5, false, dpi);
    const win32::SavedDC saved(dc.get());
    SelectObject(dc.get(), bitmap.get());
    SelectObject(dc.get(), font.get());
    const auto size = static_cast<std::size_t>(labelsize.cx * labelsize.cy);
    std::fill_n(static_cast<std::uint32_t*>(bits), size, paper);
    win32::drawwrapped(dc.get(), text, RECT{0, 0, labelsize.cx, labelsize.cy}, drawing);
    GdiFlush();
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    return {pixels, pixels + size};
}

struct Case
{
    const char* name;
    std::wstring text;
};

class PlainText : public testing::TestWithParam<Case>
{
};

// Text the label's font draws as it stands goes by GDI alone, without Uniscribe: it must come out
// as Uniscribe draws it, letter for letter and line for line.
TEST_P(PlainText, IsDrawnAsUniscribeDrawsIt)
{
    const std::vector<std::uint32_t> plain = drawn(GetParam().text, Drawing::fastest);
    const std::vector<std::uint32_t> shaped = drawn(GetParam().text, Drawing::shaped);
    ASSERT_NE(std::count(plain.begin(), plain.end(), paper), static_cast<long>(plain.size()))
        << "nothing drawn";
    std::size_t firstrow = 0;
    while (firstrow < static_cast<std::size_t>(labelsize.cy) &&
           std::equal(plain.begin() + firstrow * labelsize.cx,
                      plain.begin() + (firstrow + 1) * labelsize.cx,
                      shaped.begin() + firstrow * labelsize.cx))
        ++firstrow;
    EXPECT_EQ(firstrow, static_cast<std::size_t>(labelsize.cy))
        << "the drawings part at row " << firstrow;
}

// Each case has lines to break where Uniscribe looks at a new item: at punctuation, digits and
// dashes. (Wine's Uniscribe makes the right single quotation mark a pixel narrower than the font
// does, so it is left out.)
INSTANTIATE_TEST_SUITE_P(
    Verses, PlainText,
    testing::Values(
        Case{"default_verse", L"1 Thessalonians 5:17  Pray without ceasing."},
        Case{"wrapped_at_spaces",
             L"Ask, and it shall be given you; seek, and ye shall find; knock, and it shall be "
             L"opened unto you: For every one that asketh receiveth; and he that seeketh "
             L"findeth; and to him that knocketh it shall be opened. Matthew 7:7-8"},
        Case{"hyphens_and_dashes",
             L"Be ye long-suffering, forbearing one another \u2014 well-pleased in God \u2013 "
             L"self-same, twenty-one, God-fearing\u2014all-knowing, re-examined, one-to-one, "
             L"age-old well-being, -5 and 3-4, the first-born of every long-lived creature."},
        Case{"word_wider_than_the_line",
             L"Selah: Prayyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy "
             L"without ceasing"},
        Case{"line_breaks_and_blank_lines", L"Psalm 55:17\r\n\r\nEvening, and morning,\nand at "
                                            L"noon, will I pray.\r\n"},
        Case{"spaces_at_the_edges", L"   Pray    without ceasing.   "},
        Case{"accents_and_symbols",
             L"\u00abPri\u00e8re\u00bb \u2018\u00c9coute \u201cma pri\u00e8re\u201d\u2026 "
             L"\u00a7 5 \u00b7 \u00a9 \u20ac 10 \u2022 \u00bd caf\u00e9 na\u00efve"},
        Case{"no_break_space",
             L"Psalm\u00a0141:2 Let my prayer be set forth before thee as "
             L"incense; and the lifting up of my hands as the evening sacrifice."}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace
