#include "win32_common/character_breaks.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/script_text.h"
#include "win32_common/window_look.h"
#include "win32_window_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace {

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
    std::vector<std::uint32_t> draw(const std::wstring& text)
    {
        auto* const pixels = static_cast<std::uint32_t*>(bits_);
        const auto count = static_cast<std::size_t>(size_.cx * size_.cy);
        std::fill_n(pixels, count, paper);
        win32::drawwrapped(dc_.get(), text, RECT{0, 0, size_.cx, size_.cy});
        GdiFlush();
        return {pixels, pixels + count};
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

// The ink of an image of `size`: its bounds, within columns [from, to).
RECT inkbounds(const std::vector<std::uint32_t>& image, SIZE size, LONG from = 0, LONG to = -1)
{
    if (to < 0)
        to = size.cx;
    RECT bounds{size.cx, size.cy, 0, 0};
    for (LONG y = 0; y < size.cy; ++y) {
        for (LONG x = from; x < to; ++x) {
            if (image[static_cast<std::size_t>(y * size.cx + x)] == paper)
                continue;
            bounds = {std::min(bounds.left, x), std::min(bounds.top, y),
                      std::max(bounds.right, x + 1), std::max(bounds.bottom, y + 1)};
        }
    }
    return bounds;
}

std::vector<std::uint32_t> crop(const std::vector<std::uint32_t>& image, SIZE size,
                                const RECT& part)
{
    std::vector<std::uint32_t> cropped;
    for (LONG y = part.top; y < part.bottom; ++y)
        for (LONG x = part.left; x < part.right; ++x)
            cropped.push_back(image[static_cast<std::size_t>(y * size.cx + x)]);
    return cropped;
}

// Two texts drawn alike, or not.
struct Comparison
{
    const char* name;
    std::wstring text;
    std::wstring other;
    bool alike;
};

class Characters : public testing::TestWithParam<Comparison>
{
};

TEST_P(Characters, DrawAsTheyRead)
{
    Canvas canvas(verseat100, labelsize);
    const std::vector<std::uint32_t> text = canvas.draw(GetParam().text);
    const std::vector<std::uint32_t> other = canvas.draw(GetParam().other);
    ASSERT_TRUE(inked(text) && inked(other)) << "nothing drawn";
    EXPECT_EQ(text == other, GetParam().alike);
}

INSTANTIATE_TEST_SUITE_P(
    Verses, Characters,
    testing::Values(
        // The emoji is in a system font; nothing has the last code point there is.
        Comparison{"emoji_against_a_character_no_font_has", L"Pray \U0001F600 always",
                   L"Pray \U0010FFFD always", false},
        Comparison{"line_separator_breaks_the_line", L"Pray\u2028without ceasing",
                   L"Pray\r\nwithout ceasing", true},
        Comparison{"paragraph_separator_breaks_the_line", L"Pray\u2029without ceasing",
                   L"Pray\nwithout ceasing", true},
        Comparison{"line_separator_against_none", L"Pray\u2028always", L"Prayalways", false}),
    [](const testing::TestParamInfo<Comparison>& info) { return info.param.name; });

// A text, and how far its last letter stands from its first: in tab stops and in letters.
struct Tabbed
{
    const char* name;
    std::wstring text;
    int stops;
    int letters;
};

class Tabs : public testing::TestWithParam<Tabbed>
{
};

// As the system's label draws them: a stop every eight average character widths from the line's
// start.
TEST_P(Tabs, GoToTabStops)
{
    Canvas canvas(verseat100, labelsize);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc(), &metrics);
    const int stop = 8 * metrics.tmAveCharWidth;
    const std::vector<std::uint32_t> image = canvas.draw(GetParam().text);
    const RECT all = inkbounds(image, labelsize);
    const RECT first = inkbounds(image, labelsize, all.left, all.left + canvas.width(L"l"));
    LONG last = all.right;
    while (last > all.left && inkbounds(image, labelsize, last - 1, last).right > 0)
        --last;
    ASSERT_LT(last, all.right);
    const RECT lastletter = inkbounds(image, labelsize, last, all.right);
    EXPECT_EQ(lastletter.left - first.left,
              GetParam().stops * stop + GetParam().letters * canvas.width(L"l"));
}

INSTANTIATE_TEST_SUITE_P(Lines, Tabs,
                         testing::Values(Tabbed{"three_tabs", L"l\t\t\tl", 3, 0},
                                         Tabbed{"tab_after_letters", L"lll\tl", 1, 0},
                                         Tabbed{"none", L"ll", 0, 1}),
                         [](const testing::TestParamInfo<Tabbed>& info) {
                             return info.param.name;
                         });

// Draws words of each kind of character in a label of size `narrow`.
void checkwrapped(SIZE narrow)
{
    constexpr int count = 30;
    const std::pair<const char*, std::wstring> characters[] = {
        {"emoji", L"\U0001F600"},
        {"combining_marks", L"e\u0301\u0323"},
        {"skin_tone", L"\U0001F44D\U0001F3FD"},
        {"flag", L"\U0001F1FA\U0001F1F8"},
        {"joined_emoji", L"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
    };
    Canvas canvas(verseat100, narrow);
    for (const auto& [name, character] : characters) {
        SCOPED_TRACE(name);
        std::wstring word;
        for (int i = 0; i < count; ++i)
            word += character;
        const std::vector<std::uint32_t> image = canvas.draw(word);
        ASSERT_GT(inkbounds(image, narrow).bottom, 2 * narrow.cy / count) << "not wrapped";
        bool matched = false;
        for (int perline = 1; perline < count && !matched; ++perline) {
            std::wstring lines;
            for (int i = 0; i < count; ++i)
                lines += (i > 0 && i % perline == 0 ? L"\r\n" : L"") + character;
            matched = image == canvas.draw(lines);
        }
        EXPECT_TRUE(matched) << "broken inside a character";
    }
}

// A letter and a run of its marks.
struct Marked
{
    const char* name;
    std::wstring letter;
    std::wstring mark;
    std::size_t marks;
};

void PrintTo(const Marked& marked, std::ostream* out)
{
    *out << marked.name;
}

class MarksOnALetter : public testing::TestWithParam<Marked>
{
};

// A letter carries at most 30 marks as one character, as Unicode's stream-safe text format has
// it; each 31st mark starts a character of its own, so that a hostile run of marks is laid out in
// pieces no longer than that. The words after the marks are characters as ever.
TEST_P(MarksOnALetter, AtMostThirtyInOneCharacter)
{
    const Marked& marked = GetParam();
    std::wstring text = marked.letter;
    for (std::size_t i = 0; i < marked.marks; ++i)
        text += marked.mark;
    const std::size_t words = text.size();
    text += L" amen";
    std::vector<std::size_t> expected{0};
    // The n-th code point after the letter is its n-th mark.
    for (std::size_t n = 31; n <= marked.marks; n += 31)
        expected.push_back(marked.letter.size() + (n - 1) * marked.mark.size());
    for (std::size_t at = words; at < text.size(); ++at)
        expected.push_back(at);
    const std::vector<bool> starts = win32::characterstarts(text);
    std::vector<std::size_t> found;
    for (std::size_t at = 0; at < starts.size(); ++at)
        if (starts[at])
            found.push_back(at);
    EXPECT_EQ(found, expected);
}

INSTANTIATE_TEST_SUITE_P(Verses, MarksOnALetter,
                         testing::Values(Marked{"thirty_acute_accents", L"e", L"\u0301", 30},
                                         Marked{"thirty_one_acute_accents", L"e", L"\u0301", 31},
                                         Marked{"many_acute_accents", L"e", L"\u0301", 1000},
                                         Marked{"hebrew_points", L"\u05D0", L"\u05B8", 70},
                                         Marked{"accents_on_a_letter_beyond_the_first_plane",
                                                L"\U0001D400", L"\u0308", 62}),
                         [](const testing::TestParamInfo<Marked>& info) {
                             return info.param.name;
                         });

// A word wider than the label breaks between characters, never inside one: it wraps as it does
// with a line break after every so many characters.
TEST(LineBreaks, NeverSplitACharacter)
{
    // Narrower than one character, too.
    for (const LONG width : {100, 4}) {
        SCOPED_TRACE(width);
        checkwrapped(SIZE{width, 400});
    }
}

// A verse as long as the file holds one fills the label to its bottom edge, however few of its
// characters each line takes.
TEST(LineBreaks, LongVerseFillsTheLabel)
{
    constexpr std::size_t longest = 1 << 16;
    const std::pair<const char*, std::wstring> pieces[] = {
        {"words", L"Pray without ceasing. "},
        {"marks_on_every_letter", L"e\u0301\u0302\u0303\u0304\u0306\u0307\u0308 "},
        {"chinese", L"\u4e0d\u4f11\u606f\u7684\u7948\u544a\u3002"},
    };
    Canvas canvas(verseat100, labelsize);
    TEXTMETRICW metrics{};
    GetTextMetricsW(canvas.dc(), &metrics);
    for (const auto& [name, piece] : pieces) {
        SCOPED_TRACE(name);
        std::wstring verse;
        while (verse.size() < longest)
            verse += piece;
        EXPECT_GT(inkbounds(canvas.draw(verse), labelsize).bottom,
                  labelsize.cy - 2 * metrics.tmHeight);
    }
}

// A verse written from right to left holding a reference in Latin letters shows the reference at
// the left, where a reader of the verse's script ends the line.
TEST(Directions, RightToLeftLineHasItsRunsInReadingOrder)
{
    Canvas canvas(verseat100, labelsize);
    const std::vector<std::uint32_t> alone = canvas.draw(L"Psalm");
    const RECT latin = inkbounds(alone, labelsize);
    const std::vector<std::uint32_t> line = canvas.draw(L"\u05e9\u05dc\u05d5\u05dd Psalm");
    const RECT all = inkbounds(line, labelsize);
    const LONG width = latin.right - latin.left;
    const RECT atleft = inkbounds(line, labelsize, all.left, all.left + width);
    ASSERT_EQ(atleft.right - atleft.left, width) << "something else at the left";
    EXPECT_TRUE(crop(line, labelsize, atleft) == crop(alone, labelsize, latin))
        << "the Latin word is not at the left";
    EXPECT_GT(all.right, atleft.right + width / 2) << "the Hebrew word is not at the right";
}

// Every line of a wrapped verse is centred on its ink, the spaces where it wraps left out.
TEST(LineBreaks, WrappedLinesAreCentred)
{
    constexpr LabelFont verseat200{"verse_at_200", 13.5, false, 192};
    constexpr SIZE box{1138, 900};
    Canvas canvas(verseat200, box);
    std::wstring verse;
    for (int i = 0; i < 40; ++i)
        verse += L"HHH ";
    const std::vector<std::uint32_t> image = canvas.draw(verse);
    const int halfspace = canvas.width(L" ") / 2;
    ASSERT_GT(halfspace, 2) << "too small a space to tell";
    int lines = 0;
    for (LONG y = 0; y < box.cy;) {
        const auto inrow = [&](LONG row) {
            return std::any_of(image.begin() + row * box.cx, image.begin() + (row + 1) * box.cx,
                               [](std::uint32_t p) { return p != paper; });
        };
        while (y < box.cy && !inrow(y))
            ++y;
        const LONG top = y;
        while (y < box.cy && inrow(y))
            ++y;
        if (top == y)
            break;
        ++lines;
        const std::vector<std::uint32_t> band(image.begin() + top * box.cx,
                                              image.begin() + y * box.cx);
        const RECT ink = inkbounds(band, {box.cx, y - top});
        SCOPED_TRACE("line " + std::to_string(lines));
        EXPECT_LE(std::abs((ink.left + ink.right) - box.cx), 2) << "off centre";
    }
    EXPECT_GE(lines, 3) << "not wrapped";
}

// The faces are chosen by what the system's fonts have, not by what was drawn before: drawn first
// in a program of its own, after a text only a stand-in has, or after another text, a character
// that two stand-ins have is drawn alike.
TEST(Faces, SameWhateverWasDrawnBefore)
{
    constexpr wchar_t shared[] = L"\u0e3f"; // the baht sign, in two of the stand-ins here
    const wchar_t* const before[] = {L"", L"\u4e2d", L"\u2605"};
    std::vector<std::vector<std::uint32_t>> images;
    for (const wchar_t* first : before) {
        wchar_t program[MAX_PATH];
        GetModuleFileNameW(nullptr, program, MAX_PATH);
        wchar_t out[MAX_PATH];
        GetTempFileNameW(L".", L"img", 0, out);
        SetEnvironmentVariableW(L"ORLINDE_DRAW_FIRST", first);
        SetEnvironmentVariableW(L"ORLINDE_DRAW_THEN", shared);
        SetEnvironmentVariableW(L"ORLINDE_DRAW_TO", out);
        std::wstring command =
            L"\"" + std::wstring(program) + L"\" --gtest_filter=Faces.DrawnByAProgramOfItsOwn";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        ASSERT_TRUE(CreateProcessW(program, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        const win32::ScopedHandle child(process.hProcess);
        CloseHandle(process.hThread);
        ASSERT_EQ(WaitForSingleObject(child.get(), 60000), WAIT_OBJECT_0);
        SetEnvironmentVariableW(L"ORLINDE_DRAW_TO", nullptr);
        std::vector<std::uint32_t> image(static_cast<std::size_t>(labelsize.cx * labelsize.cy));
        const win32::ScopedHandle file(CreateFileW(out, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                                   FILE_FLAG_DELETE_ON_CLOSE, nullptr));
        DWORD read = 0;
        ReadFile(file.get(), image.data(), static_cast<DWORD>(image.size() * sizeof image[0]),
                 &read, nullptr);
        ASSERT_EQ(read, image.size() * sizeof image[0]) << "the other program drew nothing";
        ASSERT_TRUE(inked(image));
        images.push_back(image);
    }
    EXPECT_TRUE(images[1] == images[0]) << "drawn otherwise after a text only a stand-in has";
    EXPECT_TRUE(images[2] == images[0]) << "drawn otherwise after another text";
}

// The other program of SameWhateverWasDrawnBefore: draws one text, then another, which it keeps.
TEST(Faces, DrawnByAProgramOfItsOwn)
{
    wchar_t out[MAX_PATH];
    if (GetEnvironmentVariableW(L"ORLINDE_DRAW_TO", out, MAX_PATH) == 0)
        GTEST_SKIP() << "run by SameWhateverWasDrawnBefore";
    wchar_t first[64] = L"";
    wchar_t then[64] = L"";
    GetEnvironmentVariableW(L"ORLINDE_DRAW_FIRST", first, 64);
    GetEnvironmentVariableW(L"ORLINDE_DRAW_THEN", then, 64);
    Canvas canvas(verseat100, labelsize);
    if (first[0] != 0) {
        ASSERT_TRUE(inked(canvas.draw(first)));
    }
    const std::vector<std::uint32_t> image = canvas.draw(then);
    const win32::ScopedHandle file(
        CreateFileW(out, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(file.get(), image.data(), static_cast<DWORD>(image.size() * sizeof image[0]),
              &written, nullptr);
    ASSERT_EQ(written, image.size() * sizeof image[0]);
}

// A line never starts with closing punctuation, though a space stands before it: the text wraps
// as it would with a no-break space there.
TEST(LineBreaks, NoLineStartsWithClosingPunctuation)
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
        EXPECT_TRUE(canvas.draw(spaced) == canvas.draw(joined)) << "broken before the punctuation";
    }
}

} // namespace
