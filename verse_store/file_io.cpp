#include "file_io.h"

#include <string>

namespace orlinde {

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
