#pragma once

#include "win32_common/script_text.h"

#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace win32 {

// The stand-in faces the text of a box needs, in the font of a device context: for each, how many
// UTF-16 units of the text are in characters the font lacks and the box does not find a font for
// itself (see FaceRun). Each change is counted from the text that changed and the few characters
// around it, so a key typed into a long text costs what that key changed.
class BoxFaces
{
public:
    // Takes the box's whole text after a change; returns the face the most units need, or an
    // empty one when none does.
    std::wstring update(HDC dc, std::wstring text);

    // Forgets the text, as for a new font.
    void clear();

    // How many faces some unit needs.
    std::size_t facesneeded() const;

    // The stretch of the last text that differs from the one before, with the characters around
    // it that the change may lay out anew: [first, second).
    std::pair<std::size_t, std::size_t> changed() const { return changed_; }
    // The faces of that stretch, as faceruns gives them.
    const std::vector<FaceRun>& changedruns() const { return changedruns_; }

    // Each face with how many units need it; faces no unit needs any more may be listed with 0.
    const std::vector<std::pair<std::wstring, long long>>& needed() const { return needed_; }

private:
    // Counts the faces `part` needs, `sign` times; returns its runs.
    std::vector<FaceRun> count(HDC dc, std::wstring_view part, long long sign);

    std::wstring text_;
    std::pair<std::size_t, std::size_t> changed_;
    std::vector<FaceRun> changedruns_;
    std::vector<std::pair<std::wstring, long long>> needed_;
};

} // namespace win32
