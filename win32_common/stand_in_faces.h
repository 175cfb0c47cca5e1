#pragma once

#include "scoped_handles.h"
#include "uniscribe.h"

#include <windows.h>

#include <string>
#include <unordered_map>
#include <vector>

// The system's fonts that stand in for the characters a font lacks, and what each font has.
namespace win32 {

// What Uniscribe keeps of a font, with its glyph for a character it lacks.
struct FontCache
{
    ScriptCache cache;
    WORD missing = 0;
    bool known = false;
};

// Which of `characters` the device context's font has, each by its cmap.
std::vector<bool> covered(const Uniscribe& usp, HDC dc, FontCache& font,
                          const std::u32string& characters);

// The system's font families that can stand in for a character a font lacks, in a fixed order,
// and what each was found to have. A character always goes to the first family that has it, so
// what was drawn before never changes the face a text is drawn in.
class StandIns
{
public:
    const std::wstring& family(int index) const
    {
        return families_[static_cast<std::size_t>(index)];
    }

    // For each of `clusters` (their visible code points), the first family that has them all,
    // at `base`'s weight and slant; -1 for none.
    std::vector<int> firstwith(const Uniscribe& usp, HDC dc, const LOGFONTW& base,
                               const std::vector<std::u32string>& clusters);

private:
    using Known = std::unordered_map<char32_t, bool>;

    // Asks `family` about the characters of the `open` clusters it was not asked about yet.
    void ask(const Uniscribe& usp, HDC dc, const LOGFONTW& base, int family, Known& known,
             const std::vector<std::u32string>& clusters, const std::vector<std::size_t>& open);

    // Scalable, proportional, non-symbol families, the sans serif ones first.
    const std::vector<std::wstring>& families(HDC dc);

    bool listed_ = false;
    std::vector<std::wstring> families_;
    // Regular or bold, upright or slanted.
    static constexpr std::size_t styles = 4;
    // What each family has in each style, by family and then style.
    std::vector<Known> known_;
};

// The one catalogue, made the first time a text lacks a character.
StandIns& standins();

} // namespace win32
