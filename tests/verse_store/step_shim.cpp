// Preloaded into verse_writer by add_steps_test: counts the writer's calls into the C library
// that touch the verse file and, at those ORLINDE_STEP_FAULTS names, makes one fail, makes a write
// stop short, or lets another program change the file just before it (see step_faults.h).

#include "step_faults.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>

namespace {

using stepfaults::Action;

template <typename Function> Function real(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

stepfaults::Steps& steps()
{
    static stepfaults::Steps counted;
    return counted;
}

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
    static const auto next = real<int (*)(const char*, int, ...)>("open");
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
    static const auto next = real<int (*)(int, struct stat*)>("fstat");
    return failsnow("fstat") ? -1 : next(fd, status);
}

extern "C" int stat(const char* path, struct stat* status) noexcept
{
    static const auto next = real<int (*)(const char*, struct stat*)>("stat");
    return failsnow("stat") ? -1 : next(path, status);
}

extern "C" int lstat(const char* path, struct stat* status) noexcept
{
    static const auto next = real<int (*)(const char*, struct stat*)>("lstat");
    return failsnow("lstat") ? -1 : next(path, status);
}

extern "C" int flock(int fd, int operation) noexcept
{
    static const auto next = real<int (*)(int, int)>("flock");
    return failsnow("flock") ? -1 : next(fd, operation);
}

extern "C" ssize_t pread(int fd, void* buffer, size_t size, off_t offset)
{
    static const auto next = real<ssize_t (*)(int, void*, size_t, off_t)>("pread");
    return failsnow("pread") ? -1 : next(fd, buffer, size, offset);
}

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    static const auto next = real<ssize_t (*)(int, const void*, size_t)>("write");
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
    static const auto next = real<int (*)(int)>("fsync");
    return failsnow("fsync") ? -1 : next(fd);
}

extern "C" int ftruncate(int fd, off_t size) noexcept
{
    static const auto next = real<int (*)(int, off_t)>("ftruncate");
    return failsnow("ftruncate") ? -1 : next(fd, size);
}

extern "C" int close(int fd)
{
    static const auto next = real<int (*)(int)>("close");
    return failsnow("close") ? -1 : next(fd);
}

extern "C" int unlink(const char* path) noexcept
{
    static const auto next = real<int (*)(const char*)>("unlink");
    return failsnow("unlink") ? -1 : next(path);
}
