#include "box_faces.h"

#include "win32_common/character_breaks.h"
#include "win32_common/code_points.h"
#include "win32_common/script_text.h"

#include <algorithm>

namespace win32 {

std::wstring BoxFaces::update(HDC dc, std::wstring text)
{
    const std::size_t shorter = std::min(text.size(), text_.size());
    std::size_t front = 0;
    while (front < shorter && text[front] == text_[front])
        ++front;
    std::size_t back = 0;
    while (back < shorter - front && text[text.size() - 1 - back] == text_[text_.size() - 1 - back])
        ++back;
    // A character next to a change may be laid out anew with it, in one piece or another face;
    // a run of marks, joiners and tags is cut in pieces counted from its letter, however far.
    front -= std::min(front, longestcharacter);
    while (continuescharacter(text_, front))
        --front;
    back -= std::min(back, longestcharacter);
    while (back > 0 && continuescharacter(text, text.size() - back))
        --back;
    count(dc, std::wstring_view(text_).substr(front, text_.size() - back - front), -1);
    changedruns_ = count(dc, std::wstring_view(text).substr(front, text.size() - back - front), 1);
    changed_ = {front, text.size() - back};
    text_ = std::move(text);
    // Of faces needed as much, the first by name: the same whatever order the text came in.
    const auto most =
        std::max_element(needed_.begin(), needed_.end(), [](const auto& a, const auto& b) {
            return a.second < b.second || (a.second == b.second && a.first > b.first);
        });
    return most != needed_.end() && most->second > 0 ? most->first : std::wstring();
}

void BoxFaces::clear()
{
    text_.clear();
    needed_.clear();
    changed_ = {};
    changedruns_.clear();
}

std::size_t BoxFaces::facesneeded() const
{
    return static_cast<std::size_t>(std::count_if(
        needed_.begin(), needed_.end(), [](const auto& face) { return face.second > 0; }));
}

std::vector<FaceRun> BoxFaces::count(HDC dc, std::wstring_view part, long long sign)
{
    std::vector<FaceRun> runs = faceruns(dc, part);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        if (runs[i].face.empty() || runs[i].complex)
            continue;
        // Only what draws counts: line ends and what draws nothing take the face of whatever
        // stands before them, however far back, which a change there would not show.
        const std::size_t end = i + 1 < runs.size() ? runs[i + 1].start : part.size();
        long long drawn = 0;
        for (std::size_t at = runs[i].start; at < end;) {
            const char32_t c = codepointat(part, at);
            if (!drawsnothing(c) && paragraphends.find(part[at]) == std::wstring_view::npos)
                drawn += static_cast<long long>(unitsof(c));
            at += unitsof(c);
        }
        const auto known = std::find_if(needed_.begin(), needed_.end(), [&](const auto& face) {
            return face.first == runs[i].face;
        });
        if (known == needed_.end())
            needed_.emplace_back(runs[i].face, sign * drawn);
        else
            known->second += sign * drawn;
    }
    return runs;
}

} // namespace win32
