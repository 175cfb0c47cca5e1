#include "file_io.h"

#include <fcntl.h>

#ifdef _WIN32
#include <io.h>
#include <string>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace orlinde {

#ifdef _WIN32
namespace {

int openshared(const std::filesystem::path& path)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        errno = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ENOENT : EACCES;
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0)
        CloseHandle(handle);
    return fd;
}

} // namespace
#endif

ReadOnlyFile::ReadOnlyFile(const std::filesystem::path& path, std::error_code& error)
{
    errno = 0;
#ifdef _WIN32
    fd_ = openshared(path);
#else
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
#endif
    error = fd_ < 0 ? lasterror() : std::error_code();
}

ReadOnlyFile::~ReadOnlyFile()
{
    if (fd_ >= 0) {
#ifdef _WIN32
        _close(fd_);
#else
        ::close(fd_);
#endif
    }
}

std::int64_t ReadOnlyFile::read(char* buffer, std::size_t size)
{
#ifdef _WIN32
    return _read(fd_, buffer, static_cast<unsigned>(size));
#else
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, size);
        if (count >= 0 || errno != EINTR)
            return count;
    }
#endif
}

bool ReadOnlyFile::seek(std::uint64_t offset)
{
#ifdef _WIN32
    return _lseeki64(fd_, static_cast<__int64>(offset), SEEK_SET) >= 0;
#else
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0;
#endif
}

FileHandle openfile(const std::filesystem::path& path, const char* mode)
{
#ifdef _WIN32
    const std::string narrow(mode);
    const std::wstring wide(narrow.begin(), narrow.end());
    return FileHandle(_wfopen(path.c_str(), wide.c_str()));
#else
    return FileHandle(std::fopen(path.c_str(), mode));
#endif
}

int seekfile(std::FILE* file, std::uint64_t offset, int origin)
{
#ifdef _WIN32
    return _fseeki64(file, static_cast<__int64>(offset), origin);
#else
    return fseeko(file, static_cast<off_t>(offset), origin);
#endif
}

std::int64_t tellfile(std::FILE* file)
{
#ifdef _WIN32
    return _ftelli64(file);
#else
    return ftello(file);
#endif
}

} // namespace orlinde
