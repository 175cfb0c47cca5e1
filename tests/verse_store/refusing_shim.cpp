// Preloaded into verse_writer by lacking_file_systems_test: its calls into the C library answer
// as they do on file systems without locks, files without names, renames that replace nothing or
// second names, and another program takes the verse file's name when the test says (see
// refusals.h).

#include "refusals.h"
#include "shim_support.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Whether `what` is to fail now; errno is set when it is.
bool refuses(const std::string& what)
{
    const std::optional<int> error = refusals::refusal(what);
    if (error)
        errno = *error;
    return error.has_value();
}

// The verse file the writer made at its name, while it holds it open.
int madeatname = -1;

bool isversefile(const char* path)
{
    const char* file = refusals::versefile();
    return file && path && std::strcmp(path, file) == 0;
}

// Another program puts a file of its own at the verse file's name.
void takename()
{
    const std::string file = refusals::versefile();
    const std::string other = file + ".other";
    if (refusals::writeother(other))
        std::rename(other.c_str(), file.c_str());
}

bool isfolder(int fd)
{
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    const auto next = shim::real<&::open>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    if ((flags & O_TMPFILE) == O_TMPFILE && refuses("tmpfile"))
        return -1;
    const bool making = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL) && isversefile(path);
    if (making && refusals::meddling("appear"))
        refusals::writeother(path);
    const int fd = next(path, flags, mode);
    if (making && fd >= 0)
        madeatname = fd;
    return fd;
}

extern "C" int renameat2(int fromfolder, const char* from, int tofolder, const char* to,
                         unsigned int flags) noexcept
{
    const auto next = shim::real<&::renameat2>("renameat2");
    if ((flags & RENAME_NOREPLACE) != 0 && refuses("noreplace"))
        return -1;
    return next(fromfolder, from, tofolder, to, flags);
}

extern "C" int link(const char* from, const char* to) noexcept
{
    const auto next = shim::real<&::link>("link");
    return refuses("link") ? -1 : next(from, to);
}

extern "C" int linkat(int fromfolder, const char* from, int tofolder, const char* to,
                      int flags) noexcept
{
    const auto next = shim::real<&::linkat>("linkat");
    return refuses("link") ? -1 : next(fromfolder, from, tofolder, to, flags);
}

extern "C" int flock(int fd, int operation) noexcept
{
    const auto next = shim::real<&::flock>("flock");
    return refuses("flock") ? -1 : next(fd, operation);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    const auto next = shim::real<&::write>("write");
    return fd == madeatname && refuses("writeatname") ? -1 : next(fd, buffer, size);
}

extern "C" int fsync(int fd)
{
    const auto next = shim::real<&::fsync>("fsync");
    if (fd == madeatname && refusals::meddling("takename"))
        takename();
    if ((fd == madeatname && refuses("flushatname")) || (isfolder(fd) && refuses("flushfolder")))
        return -1;
    return next(fd);
}

extern "C" int close(int fd)
{
    const auto next = shim::real<&::close>("close");
    if (fd == madeatname)
        madeatname = -1;
    return next(fd);
}
