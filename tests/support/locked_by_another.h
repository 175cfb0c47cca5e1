/*
 * Holds an exclusive lock on the whole file for as long as the object lives, so a test can see how
 * the program copes when someone else has the verse file locked. locked() tells whether the lock
 * was actually taken, which lets a test tell a real lock from a failed setup.
 */
#pragma once

#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

// While it lives, another program holds a lock on the whole file, as a backup or a script may.
class LockedByAnother
{
public:
    explicit LockedByAnother(const std::filesystem::path& file)
    {
#ifdef _WIN32
        // All three sharing modes are granted, so this open never gets in the program's way. Only
        // the lock does. The zeroed OVERLAPPED starts the range at offset 0, and MAXDWORD twice
        // covers every byte.
        handle_ = CreateFileW(file.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        OVERLAPPED whole{};
        locked_ = handle_ != INVALID_HANDLE_VALUE &&
                  LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                             MAXDWORD, MAXDWORD, &whole);
#else
        fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        // LOCK_NB makes flock fail at once rather than wait, so a lock already held elsewhere
        // shows up as locked() being false.
        locked_ = fd_ >= 0 && ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
#endif
    }
    ~LockedByAnother()
    {
#ifdef _WIN32
        CloseHandle(handle_);
#else
        ::close(fd_);
#endif
    }
    LockedByAnother(const LockedByAnother&) = delete;
    LockedByAnother& operator=(const LockedByAnother&) = delete;
    bool locked() const
    {
        return locked_;
    }

private:
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#else
    int fd_ = -1;
#endif
    bool locked_ = false;
};
