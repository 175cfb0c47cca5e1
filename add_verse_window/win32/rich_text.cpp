#include "rich_text.h"

#include <algorithm>

namespace win32 {

namespace {

// Rich text is plain ASCII: what else a face name or the text holds goes as a Unicode escape,
// whose number is the UTF-16 unit taken as signed, with no stand-in character after it (\uc0).
// Each control word ends in a space, which the reader takes as part of it.
void escaped(std::string& out, std::wstring_view text)
{
    constexpr wchar_t lastascii = 0x7e;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const wchar_t unit = text[at];
        if (unit == L'\r' || unit == L'\n') {
            if (unit == L'\r' && at + 1 < text.size() && text[at + 1] == L'\n')
                ++at;
            out += "\\par ";
        } else if (unit == L'\t') {
            out += "\\tab ";
        } else if (unit == L'\\' || unit == L'{' || unit == L'}') {
            out += '\\';
            out += static_cast<char>(unit);
        } else if (unit >= L' ' && unit <= lastascii) {
            out += static_cast<char>(unit);
        } else {
            out += "\\u" + std::to_string(static_cast<short>(unit)) + ' ';
        }
    }
}

} // namespace

std::string richtext(std::wstring_view text, const std::vector<FaceRun>& runs,
                     const std::wstring& base, int halfpoints)
{
    std::vector<std::wstring> faces{base};
    // Line ends belong to no run of their own: those before the first run go in the box's font.
    const std::size_t first = runs.empty() ? text.size() : runs.front().start;
    std::string body = "{\\f0 ";
    escaped(body, text.substr(0, first));
    body += '}';
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::wstring& face = runs[i].face.empty() || runs[i].complex ? base : runs[i].face;
        const auto known = std::find(faces.begin(), faces.end(), face);
        const std::size_t number = static_cast<std::size_t>(known - faces.begin());
        if (known == faces.end())
            faces.push_back(face);
        const std::size_t end = i + 1 < runs.size() ? runs[i + 1].start : text.size();
        body += "{\\f" + std::to_string(number) + ' ';
        escaped(body, text.substr(runs[i].start, end - runs[i].start));
        body += '}';
    }
    std::string rich = "{\\rtf1\\ansi\\uc0\\deff0{\\fonttbl";
    for (std::size_t number = 0; number < faces.size(); ++number) {
        rich += "{\\f" + std::to_string(number) + "\\fnil ";
        escaped(rich, faces[number]);
        rich += ";}";
    }
    return rich + "}\\fs" + std::to_string(halfpoints) + body + '}';
}

} // namespace win32
