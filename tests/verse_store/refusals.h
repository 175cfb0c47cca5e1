#pragma once

// What lacking_file_systems_test has verse_writer's calls into the system answer, read from the
// environment by the Linux shim (refusing_shim.cpp) and by the Windows hooks
// (refusing_hooks_windows.cpp) alike:
//   ORLINDE_REFUSE        WHAT:ERROR[,WHAT:ERROR...]   every call WHAT fails with ERROR, the
//                         system's own name for it (EOPNOTSUPP, ERROR_NOT_SUPPORTED)
//     WHAT on Linux:   tmpfile (an open with O_TMPFILE), noreplace (renameat2 with
//                      RENAME_NOREPLACE), link (link and linkat), flock, flushfolder (fsync of a
//                      folder)
//     on Windows:      LockFileEx, CreateHardLinkW, MoveFileExW
//     on both:         writeatname, flushatname (the write and the flush of a verse file the
//                      writer made at its name)
//   ORLINDE_MEDDLE        what another program does to the verse file, which takes no lock:
//     appear           puts its file at the name just before the writer makes one there
//     takename         puts its file at the name just before the write of the file the writer
//                      made there is flushed
//   ORLINDE_MEDDLE_FILE   the verse file, as the writer was given it
//   ORLINDE_MEDDLE_BYTES  the bytes the other program's file holds

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#endif

namespace refusals {

inline constexpr const char* refusevariable = "ORLINDE_REFUSE";
inline constexpr const char* meddlevariable = "ORLINDE_MEDDLE";
inline constexpr const char* filevariable = "ORLINDE_MEDDLE_FILE";
inline constexpr const char* bytesvariable = "ORLINDE_MEDDLE_BYTES";

#ifdef _WIN32
inline constexpr std::pair<std::string_view, int> errors[] = {
    {"ERROR_NOT_SUPPORTED", ERROR_NOT_SUPPORTED},
    {"ERROR_INVALID_FUNCTION", ERROR_INVALID_FUNCTION},
    {"ERROR_LOCK_VIOLATION", ERROR_LOCK_VIOLATION},
    {"ERROR_IO_DEVICE", ERROR_IO_DEVICE},
    {"ERROR_ACCESS_DENIED", ERROR_ACCESS_DENIED},
    {"ERROR_DISK_FULL", ERROR_DISK_FULL},
};
#else
inline constexpr std::pair<std::string_view, int> errors[] = {
    {"EOPNOTSUPP", EOPNOTSUPP}, {"EINVAL", EINVAL},           {"ENOSYS", ENOSYS}, {"EPERM", EPERM},
    {"EISDIR", EISDIR},         {"ENOLCK", ENOLCK},           {"EBADF", EBADF},   {"EIO", EIO},
    {"ENOSPC", ENOSPC},         {"EWOULDBLOCK", EWOULDBLOCK},
};
#endif

// The error each call named in ORLINDE_REFUSE fails with.
inline const std::map<std::string, int>& refused()
{
    static const std::map<std::string, int> parsed = [] {
        std::map<std::string, int> calls;
        const char* list = std::getenv(refusevariable);
        std::string_view rest = list ? list : "";
        while (!rest.empty()) {
            const std::string_view item = rest.substr(0, rest.find(','));
            rest.remove_prefix(std::min(rest.size(), item.size() + 1));
            const std::size_t colon = item.find(':');
            for (const auto& [name, code] : errors)
                if (colon != std::string_view::npos && item.substr(colon + 1) == name)
                    calls[std::string(item.substr(0, colon))] = code;
        }
        return calls;
    }();
    return parsed;
}

// The error `what` is to fail with, if it is to fail.
inline std::optional<int> refusal(const std::string& what)
{
    const auto found = refused().find(what);
    if (found == refused().end())
        return std::nullopt;
    return found->second;
}

inline bool meddling(std::string_view what)
{
    const char* meddle = std::getenv(meddlevariable);
    return meddle && what == meddle;
}

inline const char* versefile()
{
    return std::getenv(filevariable);
}

// Writes the other program's file at `path`, through stdio, whose own calls into the system
// neither the shim nor the hooks see.
inline bool writeother(const std::string& path)
{
    const char* bytes = std::getenv(bytesvariable);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const std::string_view text = bytes ? bytes : "";
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    return std::fclose(file) == 0 && written;
}

} // namespace refusals
