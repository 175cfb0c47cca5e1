// Preloaded into verse_writer by add_steps_test: counts the writer's calls into the C library
// that touch the verse file and, at those ORLINDE_STEP_FAULTS names, makes one fail, makes a write
// stop short, or lets another program change the file just before it (see step_faults.h).

#include "shim_support.h"
#include "step_faults.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

using stepfaults::Action;
using stepfaults::steps;

// Counts the call; true when it is to fail, with errno set as a failing disk sets it.
bool failsnow(const char* call)
{
    if (steps().next(call) != Action::fail)
        return false;
    errno = EIO;
    return true;
}

} // namespace

extern "C" int open(const char* path, int flags, ...)
{
    const auto next = shim::real<&::open>("open");
    mode_t mode = 0;
    if ((flags & O_CREAT) != 0) {
        va_list arguments;
        va_start(arguments, flags);
        mode = va_arg(arguments, mode_t);
        va_end(arguments);
    }
    return failsnow("open") ? -1 : next(path, flags, mode);
}

extern "C" int fstat(int fd, struct stat* status) noexcept
{
    const auto next = shim::real<&::fstat>("fstat");
    return failsnow("fstat") ? -1 : next(fd, status);
}

extern "C" int stat(const char* path, struct stat* status) noexcept
{
    const auto next = shim::real<&::stat>("stat");
    return failsnow("stat") ? -1 : next(path, status);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept
{
    const auto next = shim::real<&::lstat>("lstat");
    return failsnow("lstat") ? -1 : next(path, status);
}

extern "C" int flock(int fd, int operation) noexcept
{
    const auto next = shim::real<&::flock>("flock");
    return failsnow("flock") ? -1 : next(fd, operation);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    const auto next = shim::real<&::pread>("pread");
    return failsnow("pread") ? -1 : next(fd, buffer, size, offset);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    const auto next = shim::real<&::write>("write");
    switch (steps().next("write")) {
    case Action::fail:
        errno = ENOSPC;
        return -1;
    case Action::nothing:
        return 0;
    case Action::half:
        return next(fd, buffer, size / 2);
    case Action::allbutone:
        return next(fd, buffer, size - 1);
    default:
        return next(fd, buffer, size);
    }
}

extern "C" int fsync(int fd)
{
    const auto next = shim::real<&::fsync>("fsync");
    return failsnow("fsync") ? -1 : next(fd);
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    const auto next = shim::real<&::ftruncate>("ftruncate");
    return failsnow("ftruncate") ? -1 : next(fd, size);
}

extern "C" int close(int fd)
{
    const auto next = shim::real<&::close>("close");
    return failsnow("close") ? -1 : next(fd);
}

extern "C" int unlink(const char* path) noexcept
{
    const auto next = shim::real<&::unlink>("unlink");
    return failsnow("unlink") ? -1 : next(path);
}
