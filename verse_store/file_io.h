#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

namespace orlinde {

struct FileCloser
{
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// fopen that takes any path the system can name, on Windows too. `mode` is always binary.
FileHandle openfile(const std::filesystem::path& path, const char* mode);
int seekfile(std::FILE* file, std::uint64_t offset, int origin);
std::int64_t tellfile(std::FILE* file);

// The reason of the last failed C library call; an I/O error when it left none.
inline std::error_code lasterror()
{
    const int code = errno;
    return code != 0 ? std::error_code(code, std::generic_category())
                     : std::make_error_code(std::errc::io_error);
}

} // namespace orlinde
