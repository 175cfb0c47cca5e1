#pragma once

#include <windows.h>

#include <usp10.h>

#include <cstddef>
#include <string_view>
#include <vector>

// Where a character, as a user sees one, and a line of text may break.
namespace win32 {

// For each UTF-16 unit of `text`, whether a character as a user sees one starts there: never inside
// a surrogate pair, before a mark, joiner, variation selector, skin tone or tag, after a joiner, or
// between the two halves of a flag, nor anywhere else the script's own rules keep together; but
// after `mostmarks` marks on one letter, the next starts a character of its own.
std::vector<bool> characterstarts(std::wstring_view text);

// The most marks laid out on one letter, as Unicode's stream-safe text format bounds them: a mark
// past them starts a character of its own, so a hostile run of marks costs no more than its length.
inline constexpr std::size_t mostmarks = 30;

// The longest a character can be, in UTF-16 units: a letter and its marks, two units each at most.
inline constexpr std::size_t longestcharacter = (1 + mostmarks) * 2;

// Whether `c` belongs to the character before it, whatever the script: a combining mark, the
// joiner, a variation selector, an emoji skin tone or the tag of a flag.
bool joinsbefore(char32_t c);

// Where characters start in a text, and which of those starts only the bound on marks makes.
struct CharacterStarts
{
    std::vector<bool> starts;
    std::vector<bool> cuts;
};

// Whether a new character may start at each unit of `text`, so far as the script's own rules
// allow it (the stops of `breaks`): never inside a surrogate pair, before a mark or joiner, after
// a joiner, or between the two regional indicators of a flag; and always after `mostmarks` marks.
CharacterStarts startsbetween(std::wstring_view text, const std::vector<SCRIPT_LOGATTR>& breaks);

// Whether the unit at `at` may belong to the character before it, so far as that is known without
// the script's own rules: a low surrogate, a mark, joiner, variation selector, skin tone or tag,
// what follows a joiner, or a regional indicator, which pairs with the one before it.
bool continuescharacter(std::wstring_view text, std::size_t at);

// Whether a line may break before `text[at]`, where one item of Uniscribe's ends and the next
// begins, as the Unicode line breaking rules have it there: after spaces, after a hyphen or an en
// dash between letters, on either side of an em dash; never before closing punctuation, spaces or
// none. Uniscribe looks at each item alone.
bool maybreakbefore(std::wstring_view text, std::size_t at);

} // namespace win32
