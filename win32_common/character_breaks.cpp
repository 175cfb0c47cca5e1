/*
 * Finds where user-perceived characters start in UTF-16 text, and where a line may break between
 * Uniscribe items. characterstarts takes Uniscribe's character stops item by item. startsbetween
 * then walks the code points once: it removes stops before joining code points, after a zero-width
 * joiner and inside a flag pair, and forces a start after mostmarks marks. continuescharacter and
 * maybreakbefore each judge one position from its neighbours alone.
 */
#include "character_breaks.h"

#include "code_points.h"
#include "uniscribe.h"

namespace win32 {

namespace {

constexpr wchar_t space = L' ';
constexpr wchar_t tab = L'\t';
constexpr char32_t zerowidthjoiner = 0x200D;

bool isregionalindicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

} // namespace

bool joinsbefore(char32_t c)
{
    return (c >= 0x300 && c < 0x370) || (c >= 0x1AB0 && c < 0x1B00) ||
           (c >= 0x1DC0 && c < 0x1E00) || (c >= 0x20D0 && c < 0x2100) ||
           (c >= 0xFE20 && c < 0xFE30) || c == zerowidthjoiner || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

CharacterStarts startsbetween(std::wstring_view text, const std::vector<SCRIPT_LOGATTR>& breaks)
{
    CharacterStarts found{std::vector<bool>(text.size(), false),
                          std::vector<bool>(text.size(), false)};
    char32_t before = 0;
    int indicators = 0;
    std::size_t marks = 0;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = codepointat(text, at);
        // indicators counts the regional indicators just before c, so an odd count makes c the
        // second of a pair: of four in a row, the second and fourth join.
        const bool pairsflag = isregionalindicator(c) && indicators % 2 == 1;
        const bool starts = at == 0 || (breaks[at].fCharStop && !joinsbefore(c) &&
                                        before != zerowidthjoiner && !pairsflag);
        // With a letter and 31 marks, marks reaches 30 on the thirtieth mark, so the thirty-first
        // is a cut, resets marks to 0 and starts a character.
        found.cuts[at] = !starts && marks == mostmarks;
        marks = starts || marks == mostmarks ? 0 : marks + 1;
        found.starts[at] = marks == 0;
        indicators = isregionalindicator(c) ? indicators + 1 : 0;
        before = c;
        // Stepping whole code points leaves each low surrogate's entry at its initial false.
        at += unitsof(c);
    }
    return found;
}

bool continuescharacter(std::wstring_view text, std::size_t at)
{
    if (at == 0 || at >= text.size())
        return false;
    const char32_t c = codepointat(text, at);
    // before is where the previous code point starts: two units back when a low surrogate ends it.
    const std::size_t before = at - (at >= 2 && islowsurrogate(text[at - 1]) ? 2 : 1);
    return islowsurrogate(text[at]) || joinsbefore(c) || isregionalindicator(c) ||
           codepointat(text, before) == zerowidthjoiner;
}

bool maybreakbefore(std::wstring_view text, std::size_t at)
{
    constexpr wchar_t hyphen = 0x2010;
    constexpr wchar_t endash = 0x2013;
    constexpr wchar_t emdash = 0x2014;
    constexpr std::wstring_view closing = L"!),.:;?]}/";
    if (at == 0 || text[at] == space || closing.find(text[at]) != std::wstring_view::npos)
        return false;
    const wchar_t before = text[at - 1];
    const bool joins = before == L'-' || before == hyphen || before == endash;
    const bool digit = text[at] >= L'0' && text[at] <= L'9';
    // In "well-known" a break may fall before "k"; in "x-5" none falls before "5", nor after a
    // hyphen with a space before it.
    return before == space || before == tab || before == emdash || text[at] == emdash ||
           (joins && at >= 2 && text[at - 2] != space && !digit);
}

std::vector<bool> characterstarts(std::wstring_view text)
{
    // Every unit starts as a stop, so where Uniscribe is missing or itemizing fails, only
    // startsbetween's rules apply.
    std::vector<SCRIPT_LOGATTR> breaks(text.size());
    for (SCRIPT_LOGATTR& at : breaks)
        at.fCharStop = 1;
    const Uniscribe* const usp = uniscribe();
    const int length = static_cast<int>(text.size());
    // The entry after the last item holds where the text ends, so items[item + 1] bounds each
    // item.
    std::vector<SCRIPT_ITEM> items(text.size() + 2);
    int count = 0;
    if (usp && length > 0 &&
        SUCCEEDED(usp->ScriptItemize(text.data(), length, length + 1, nullptr, nullptr,
                                     items.data(), &count)))
        for (int item = 0; item < count; ++item)
            usp->ScriptBreak(text.data() + items[item].iCharPos,
                             items[item + 1].iCharPos - items[item].iCharPos, &items[item].a,
                             breaks.data() + items[item].iCharPos);
    return startsbetween(text, breaks).starts;
}

} // namespace win32
