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

// A file open for reading through the system's own calls, so no stdio buffer sits under the
// reader's own. On Windows it is shared in every way, so an editor may save, replace or delete it
// meanwhile, as it may elsewhere.
class ReadOnlyFile
{
public:
    // On failure the file is not open and `error` says why.
    ReadOnlyFile(const std::filesystem::path& path, std::error_code& error);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // The bytes read, 0 at the end; on failure -1, with errno set.
    std::int64_t read(char* buffer, std::size_t size);
    bool seek(std::uint64_t offset);

private:
    int fd_ = -1;
};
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
