// What the verse store does with the system the same way on every system.

#include "file_io.h"

#include "verse_file.h"

#include <charconv>

namespace orlinde {

namespace {

// Windows takes either slash between names; elsewhere only '/' separates them.
#ifdef _WIN32
constexpr std::string_view separators = "/\\";
#else
constexpr std::string_view separators = "/";
#endif

} // namespace

std::string folderof(std::string_view path)
{
    const std::size_t last = path.find_last_of(separators);
    if (last == std::string_view::npos)
        return ".";
    if (last == 0)
        return std::string(path.substr(0, 1));
    return std::string(path.substr(0, last));
}

// Another writer of ours holds the lock only for one short write: yield to it a while before
// waiting the slower way.
constexpr int quicktries = 1000;

std::error_code SystemFile::lock(const LockWait& wait, bool& waited)
{
    const auto deadline = std::chrono::steady_clock::now() + lockpatience;
    for (int tries = 0;; ++tries) {
        bool locked = false;
        if (const std::error_code error = trylock(locked))
            return error;
        waited = tries > 0;
        if (locked)
            return {};
        if (std::chrono::steady_clock::now() >= deadline)
            return versefile_errc::in_use;
        if (tries < quicktries)
            pausefor(std::chrono::microseconds::zero());
        else if (wait)
            wait(lockretry);
        else
            pausefor(lockretry);
    }
}

namespace {

constexpr std::string_view buildingending = ".new";

} // namespace

std::string buildingname(std::string_view path)
{
    return siblingof(path, "." + std::to_string(processid()) + std::string(buildingending));
}

std::optional<unsigned long> buildingprocess(std::string_view name, std::string_view file)
{
    if (!name.starts_with(file) || !name.ends_with(buildingending))
        return std::nullopt;
    name.remove_prefix(file.size());
    if (!name.starts_with('.') || name.size() < 1 + buildingending.size())
        return std::nullopt;
    const std::string_view digits = name.substr(1, name.size() - 1 - buildingending.size());
    unsigned long process = 0;
    const std::errc error =
        std::from_chars(digits.data(), digits.data() + digits.size(), process).ec;
    // Only as buildingname writes a process: no sign, no leading zero, nothing after it.
    if (error != std::errc() || std::to_string(process) != digits)
        return std::nullopt;
    return process;
}

std::string_view filenameof(std::string_view path)
{
    const std::size_t last = path.find_last_of(separators);
    return last == std::string_view::npos ? path : path.substr(last + 1);
}

std::string siblingof(std::string_view path, std::string_view suffix)
{
    std::string sibling(path);
    sibling += suffix;
    return sibling;
}

} // namespace orlinde
