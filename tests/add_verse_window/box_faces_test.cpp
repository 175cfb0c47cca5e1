#include "win32/box_faces.h"
#include "win32_common/dpi_calls.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/window_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Needed = std::vector<std::pair<std::wstring, long long>>;

// A device context with the box's font at 100 %.
class BoxFont
{
public:
    BoxFont()
    {
        paint_.setdpi(96);
        SelectObject(dc_.get(), paint_.controls());
    }
    HDC dc() const { return dc_.get(); }

private:
    win32::look::Paint paint_{win32::DpiCalls::system()};
    win32::ScopedDC dc_{CreateCompatibleDC(nullptr)};
};

// The faces some unit needs, in the order of their names.
Needed inuse(const win32::BoxFaces& faces)
{
    Needed needed;
    for (const auto& face : faces.needed())
        if (face.second != 0)
            needed.push_back(face);
    std::sort(needed.begin(), needed.end());
    return needed;
}

std::wstring repeated(const std::wstring& piece, std::size_t times)
{
    std::wstring text;
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// Where the box's text may change: never inside a surrogate pair, as no key or paste splits one.
std::size_t place(const std::wstring& text, std::mt19937& random)
{
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    while (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000)
        --at;
    return at;
}

// Typing, pasting and deleting at random places in text of many scripts, some of them lacking
// in the box's font, with long runs of blank lines and of what draws nothing: after each change,
// the faces counted from the changes alone, and the face taken, are those of the whole text.
TEST(BoxFaces, CountedChangeByChangeAsOverTheWholeText)
{
    const std::wstring pieces[] = {L"Pray ",
                                   L"\u7948\u7977\u4e0d\u505c",
                                   L"\u10da\u10dd\u10ea\u10d5\u10d0",
                                   L"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd",
                                   L"\U0001F64F",
                                   L"e\u0301",
                                   L"\r\n",
                                   repeated(L"\r\n", 40),
                                   L"\u03a9\u03bc\u03ad\u03b3\u03b1",
                                   L"\t",
                                   L"\u0e2a\u0e27\u0e14",
                                   L"\u0301\u0301\u0301",
                                   L"\u0915\u094d\u0937",
                                   L"\u200d",
                                   repeated(L"\ufe0f", 40),
                                   repeated(L"\U000E0061", 40),
                                   L"\U0001F1FA\U0001F1F8"};
    const BoxFont font;
    std::mt19937 random(20261214);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
    win32::BoxFaces changes;
    std::wstring text;
    bool stood_in = false;
    for (int edit = 0; edit < 400; ++edit) {
        const std::size_t at = place(text, random);
        if (random() % 3 == 0 && !text.empty()) {
            std::size_t end = std::min(text.size(), at + random() % 24);
            while (end < text.size() && text[end] >= 0xDC00 && text[end] < 0xE000)
                ++end;
            text.erase(at, end - at);
        } else {
            std::wstring typed;
            for (std::size_t n = 1 + random() % 3; n > 0; --n)
                typed += pieces[piece(random)];
            text.insert(at, typed);
        }
        const std::wstring face = changes.update(font.dc(), text);
        win32::BoxFaces whole;
        ASSERT_EQ(face, whole.update(font.dc(), text)) << "after edit " << edit;
        ASSERT_EQ(inuse(changes), inuse(whole)) << "after edit " << edit;
        stood_in = stood_in || !face.empty();
    }
    EXPECT_TRUE(stood_in) << "no text needed a stand-in face: the test shows nothing";
}

// A text, and one change to it far from some of what it changes.
struct FarEdit
{
    const char* name;
    std::wstring text;
    std::size_t at;
    std::size_t erased;
    std::wstring typed;
};

void PrintTo(const FarEdit& edit, std::ostream* out)
{
    *out << edit.name;
}

class FarEdits : public testing::TestWithParam<FarEdit>
{
};

// A letter's face reaches the line ends and the characters that draw nothing after it, however
// many: a change to the letter changes what they are counted in as the whole text has it.
TEST_P(FarEdits, CountAsTheWholeText)
{
    const BoxFont font;
    win32::BoxFaces changes;
    std::wstring text = GetParam().text;
    changes.update(font.dc(), text);
    text.replace(GetParam().at, GetParam().erased, GetParam().typed);
    const std::wstring face = changes.update(font.dc(), text);
    win32::BoxFaces whole;
    EXPECT_EQ(face, whole.update(font.dc(), text));
    EXPECT_EQ(inuse(changes), inuse(whole));
}

INSTANTIATE_TEST_SUITE_P(
    Verses, FarEdits,
    testing::Values(FarEdit{"letter_before_blank_lines_replaced",
                            L"\u10da" + repeated(L"\r\n", 100) + L"a", 0, 1, L"b"},
                    FarEdit{"letter_typed_before_blank_lines", L"b" + repeated(L"\r\n", 100) + L"a",
                            0, 1, L"\u10da"},
                    FarEdit{"letter_before_variation_selectors_replaced",
                            L"\u10da" + repeated(L"\ufe0f", 100), 0, 1, L"b"},
                    FarEdit{"letter_before_tags_replaced", L"\u10da" + repeated(L"\U000E0061", 100),
                            0, 1, L"b"}),
    [](const testing::TestParamInfo<FarEdit>& info) { return info.param.name; });

// Two faces needed as much: the one taken does not hang on which came into the box first.
TEST(BoxFaces, OfTwoFacesNeededAsMuchTheSameIsTakenWhateverCameFirst)
{
    const BoxFont font;
    const std::wstring chinese = L"\u7948";
    const std::wstring georgian = L"\u10da";
    win32::BoxFaces chinesefirst;
    chinesefirst.update(font.dc(), chinese);
    win32::BoxFaces georgianfirst;
    georgianfirst.update(font.dc(), georgian);
    const std::wstring face = chinesefirst.update(font.dc(), chinese + georgian);
    ASSERT_EQ(inuse(chinesefirst).size(), 2u)
        << "the two need the same face: the test shows nothing";
    EXPECT_EQ(georgianfirst.update(font.dc(), chinese + georgian), face);
}

// A new font forgets what was counted in the old one.
TEST(BoxFaces, ClearedForANewFontCountsTheWholeTextAgain)
{
    const BoxFont font;
    const std::wstring text = L"Pray \u10da\u10dd\u10ea\u10d5\u10d0";
    win32::BoxFaces faces;
    const std::wstring face = faces.update(font.dc(), text);
    ASSERT_FALSE(face.empty()) << "the box's font has Georgian: the test shows nothing";
    faces.clear();
    EXPECT_EQ(faces.update(font.dc(), text), face);
    win32::BoxFaces once;
    once.update(font.dc(), text);
    EXPECT_EQ(inuse(faces), inuse(once));
}

} // namespace
