#pragma once

#include "win32_common/script_text.h"

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// `text` as rich text for the system's rich edit box: each of `runs` (of `text`) in its face,
// `base` where a run has none of its own or is in a script the box shapes and finds faces for
// itself, all at `halfpoints`. Each line end, CR LF, CR or LF, is a paragraph's end there.
std::string richtext(std::wstring_view text, const std::vector<FaceRun>& runs,
                     const std::wstring& base, int halfpoints);

} // namespace win32
