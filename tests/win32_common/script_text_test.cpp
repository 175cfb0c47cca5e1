#include "win32_common/scoped_handles.h"
#include "win32_common/script_text.h"
#include "win32_common/window_look.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using win32::Drawing;

constexpr std::uint32_t paper = 0x00FFC080;
constexpr wchar_t nobreakspace = 0x00A0;

// A label's font: its size in points and slant, at a scaling.
struct LabelFont
{
    const char* name;
    double points;
    bool italic;
    UINT dpi;
};
constexpr LabelFont verseat100{"verse_at_100", 13.5, false, 96};
constexpr LabelFont labelfonts[] = {
    verseat100,
    {"heading_at_100", 22.5, true, 96},
    {"verse_at_150", 13.5, false, 144},
    {"verse_at_200", 13.5, false, 192},
};

// The verse label's size at 100 %.
constexpr SIZE labelsize{569, 497};

// A device context with a bitmap of `size` on paper and a label's font.
class Canvas
{
public:
    Canvas(const LabelFont& font, SIZE size)
        : size_(size), dc_(CreateCompatibleDC(nullptr)),
          font_(win32::look::labelfont(font.points, font.italic, font.dpi))
    {
        const BITMAPINFO format = topdownformat(size);
        bitmap_.reset(CreateDIBSection(dc_.get(), &format, DIB_RGB_COLORS, &bits_, nullptr, 0));
        SelectObject(dc_.get(), bitmap_.get());
        SelectObject(dc_.get(), font_.get());
    }

    HDC dc() const { return dc_.get(); }

    // `text` drawn as the labels draw it, one 0x00RRGGBB value a pixel, row by row.
    std::vector<std::uint32_t> draw(const std::wstring& text, Drawing drawing)
    {
        auto* const pixels = static_cast<std::uint32_t*>(bits_);
        const auto count = static_cast<std::size_t>(size_.cx * size_.cy);
        std::fill_n(pixels, count, paper);
        win32::drawwrapped(dc_.get(), text, RECT{0, 0, size_.cx, size_.cy}, drawing);
        GdiFlush();
        return {pixels, pixels + count};
    }

    bool hasall(const std::wstring& text) const
    {
        std::vector<WORD> glyphs(text.size());
        GetGlyphIndicesW(dc_.get(), text.c_str(), static_cast<int>(text.size()), glyphs.data(),
                         GGI_MARK_NONEXISTING_GLYPHS);
        return std::find(glyphs.begin(), glyphs.end(), 0xFFFF) == glyphs.end();
    }

    int width(const std::wstring& text) const
    {
        SIZE extent{};
        GetTextExtentPoint32W(dc_.get(), text.c_str(), static_cast<int>(text.size()), &extent);
        return extent.cx;
    }

private:
    SIZE size_;
    win32::ScopedDC dc_;
    win32::ScopedFont font_;
    win32::ScopedBitmap bitmap_;
    void* bits_ = nullptr;
};

bool inked(const std::vector<std::uint32_t>& image)
{
    return std::any_of(image.begin(), image.end(), [](std::uint32_t p) { return p != paper; });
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
    Canvas canvas(verseat100, labelsize);
    std::wstring characters = GetParam().text;
    std::erase_if(characters, [](wchar_t c) { return c == L'\r' || c == L'\n'; });
    ASSERT_TRUE(canvas.hasall(characters)) << "the font lacks some of it: not plain text";
    const std::vector<std::uint32_t> plain = canvas.draw(GetParam().text, Drawing::fastest);
    const std::vector<std::uint32_t> shaped = canvas.draw(GetParam().text, Drawing::shaped);
    ASSERT_TRUE(inked(plain)) << "nothing drawn";
    std::size_t firstrow = 0;
    while (firstrow < static_cast<std::size_t>(labelsize.cy) &&
           std::equal(plain.begin() + firstrow * labelsize.cx,
                      plain.begin() + (firstrow + 1) * labelsize.cx,
                      shaped.begin() + firstrow * labelsize.cx))
        ++firstrow;
    EXPECT_EQ(firstrow, static_cast<std::size_t>(labelsize.cy))
        << "the drawings part at row " << firstrow;
}

// Each case has lines to break where Uniscribe starts a new item: at ASCII punctuation and digits.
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
             L"incense; and the lifting up of my hands as the evening sacrifice."},
        Case{"closing_punctuation_after_spaces",
             L"Hear my prayer, O Lord ! Give ear to my supplications ; in thy faithfulness answer "
             L"me : and in thy righteousness ? Selah ( Psalm 143:1 ) , either / or ."}),
    [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// Every character the labels' fonts have, alone, at each size the labels take: those GDI draws
// alone must look as Uniscribe draws them (the rest go through Uniscribe both ways).
TEST(PlainCharacters, LookAsUniscribeDrawsThem)
{
    constexpr SIZE cell{64, 64};
    constexpr wchar_t first = 0x21;
    constexpr wchar_t last = 0x218F;
    for (const LabelFont& font : labelfonts) {
        SCOPED_TRACE(font.name);
        Canvas canvas(font, cell);
        std::string differ;
        int drawn = 0;
        for (wchar_t c = first; c <= last; ++c) {
            const std::wstring text(1, c);
            if (!canvas.hasall(text))
                continue;
            ++drawn;
            if (canvas.draw(text, Drawing::fastest) != canvas.draw(text, Drawing::shaped)) {
                char code[8];
                std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(c));
                differ += code;
            }
        }
        EXPECT_GT(drawn, 0) << "the font has none of them";
        EXPECT_EQ(differ, "") << "drawn otherwise by GDI than by Uniscribe";
    }
}

// A line never starts with closing punctuation, though a space stands before it: the text wraps
// as it would with a no-break space there.
TEST(PlainText, NoLineStartsWithClosingPunctuation)
{
    Canvas canvas(verseat100, labelsize);
    ASSERT_EQ(canvas.width(L" "), canvas.width(std::wstring(1, nobreakspace)));
    for (const wchar_t closing : std::wstring(L"!),.:;?]}/")) {
        SCOPED_TRACE(static_cast<char>(closing));
        // A word that fits after "Pray " with its space, but not with the punctuation after it.
        std::wstring word = L"w";
        const auto line = [&](std::wstring_view end) {
            return L"Pray " + word + std::wstring(end);
        };
        while (canvas.width(line(std::wstring(L" ") + closing)) <= labelsize.cx)
            word += L'w';
        ASSERT_LE(canvas.width(line(L" ")), labelsize.cx);
        const std::wstring spaced = line(std::wstring(L" ") + closing);
        const std::wstring joined = line(std::wstring(1, nobreakspace) + closing);
        for (const Drawing drawing : {Drawing::fastest, Drawing::shaped})
            EXPECT_TRUE(canvas.draw(spaced, drawing) == canvas.draw(joined, drawing))
                << "broken before the punctuation, drawn "
                << (drawing == Drawing::fastest ? "by GDI" : "by Uniscribe");
    }
}

} // namespace
