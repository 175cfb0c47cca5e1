// What the verse store does with the system the same way on every system.

#include "file_io.h"

#include "verse_file.h"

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

std::error_code SystemFile::lock(const LockWait& wait)
{
    const auto deadline = std::chrono::steady_clock::now() + lockpatience;
    for (int tries = 0;; ++tries) {
        bool locked = false;
        if (const std::error_code error = trylock(locked))
            return error;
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

std::string buildingname(std::string_view path)
{
    return siblingof(path, "." + std::to_string(processid()) + ".new");
}

std::string siblingof(std::string_view path, std::string_view suffix)
{
    std::string sibling(path);
    sibling += suffix;
    return sibling;
}

} // namespace orlinde
