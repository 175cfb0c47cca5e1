#include "win32/box_faces.h"
#include "win32_common/dpi_calls.h"
#include "win32_common/scoped_handles.h"
#include "win32_common/window_look.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Needed = std::vector<std::pair<std::wstring, long long>>;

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

// Where the box's text may change: never inside a surrogate pair, as no key or paste splits one.
std::size_t place(const std::wstring& text, std::mt19937& random)
{
    std::size_t at = std::uniform_int_distribution<std::size_t>(0, text.size())(random);
    while (at > 0 && at < text.size() && text[at] >= 0xDC00 && text[at] < 0xE000)
        --at;
    return at;
}

// Typing, pasting and deleting at random places in text of many scripts, some of them lacking
// in the box's font: after each change, the faces counted from the changes alone are those
// counted from the whole text at once.
TEST(BoxFaces, CountedChangeByChangeAsOverTheWholeText)
{
    const std::wstring pieces[] = {L"Pray ",
                                   L"\u7948\u7977\u4e0d\u505c",
                                   L"\u10da\u10dd\u10ea\u10d5\u10d0",
                                   L"\u05e9\u05c1\u05b8\u05dc\u05d5\u05b9\u05dd",
                                   L"\U0001F64F",
                                   L"e\u0301",
                                   L"\r\n",
                                   L"\u03a9\u03bc\u03ad\u03b3\u03b1",
                                   L"\t",
                                   L"\u0e2a\u0e27\u0e14",
                                   L"\u0301\u0301\u0301",
                                   L"\u0915\u094d\u0937",
                                   L"\u200d",
                                   L"\U0001F1FA\U0001F1F8"};
    win32::look::Paint paint(win32::DpiCalls::system());
    paint.setdpi(96);
    const win32::ScopedDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.get(), paint.controls());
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
        const std::wstring face = changes.update(dc.get(), text);
        win32::BoxFaces whole;
        const std::wstring wholeface = whole.update(dc.get(), text);
        ASSERT_EQ(inuse(changes), inuse(whole)) << "after edit " << edit;
        ASSERT_EQ(face.empty(), wholeface.empty()) << "after edit " << edit;
        stood_in = stood_in || !face.empty();
    }
    EXPECT_TRUE(stood_in) << "no text needed a stand-in face: the test shows nothing";
}

// A new font forgets what was counted in the old one.
TEST(BoxFaces, ClearedForANewFontCountsTheWholeTextAgain)
{
    win32::look::Paint paint(win32::DpiCalls::system());
    paint.setdpi(96);
    const win32::ScopedDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.get(), paint.controls());
    const std::wstring text = L"Pray \u10da\u10dd\u10ea\u10d5\u10d0";
    win32::BoxFaces faces;
    const std::wstring face = faces.update(dc.get(), text);
    ASSERT_FALSE(face.empty()) << "the box's font has Georgian: the test shows nothing";
    faces.clear();
    EXPECT_EQ(faces.update(dc.get(), text), face);
    win32::BoxFaces once;
    once.update(dc.get(), text);
    EXPECT_EQ(inuse(faces), inuse(once));
}

} // namespace
