#include "file_io.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <string>
#include <windows.h>
#endif

namespace orlinde {

#ifdef _WIN32
namespace {

// Reads share the file in every way, so an editor may save, replace or delete it while the
// program holds it open, as it may on other systems.
FileHandle openshared(const std::filesystem::path& path)
{
    const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        errno = GetLastError() == ERROR_FILE_NOT_FOUND ? ENOENT : EACCES;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_RDONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return nullptr;
    }
    FileHandle file(_fdopen(fd, "rb"));
    if (!file)
        _close(fd);
    return file;
}

} // namespace
#endif

FileHandle openfile(const std::filesystem::path& path, const char* mode)
{
#ifdef _WIN32
    if (std::string_view(mode) == "rb")
        return openshared(path);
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
