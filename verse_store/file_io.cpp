/*
 * Gives the verse store its system calls for opening, reading, locking, appending to, cutting
 * back, flushing and replacing files, built either on Win32 handles or on POSIX descriptors
 * depending on _WIN32. A SystemFile owns one handle or descriptor, which it keeps only after
 * checking that what it opened is a regular file, and records a FileStamp of that file when it
 * opens. A move hands the handle over and leaves the source closed. replacefile puts whole new
 * contents in place: it writes them to a file beside the target, flushes that file, then moves it
 * over the target, removing it again on any failure.
 */
#include "file_io.h"

#include "verse_file.h"

#include <memory>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace orlinde {

namespace {

// Where the default file is written before it is renamed into place.
fs::path buildingpath(const fs::path& file)
{
    // fs::path's += adds to the last name without a separator, so "/v/verses.txt" becomes
    // "/v/verses.txt.new" in the same folder as the target, and the rename that follows stays
    // inside that folder.
    fs::path building = file;
    building += ".new";
    return building;
}

// The file a link at `path` names, or `path` itself.
fs::path linktarget(const fs::path& path, std::error_code& error)
{
    // Cleared first so that a path that is no link comes back with no error.
    error.clear();
    std::error_code ignored; // what cannot be looked at is refused by the open that follows
    // symlink_status looks at the link itself, not its target; when that fails the status is no
    // symlink, and the path is used as it is.
    if (!fs::is_symlink(fs::symlink_status(path, ignored)))
        return path;
    // canonical follows every link to an absolute path, and on failure yields an empty path with
    // the error set; only a missing target is renamed, and other errors go back unchanged.
    fs::path target = fs::canonical(path, error);
    if (error == std::errc::no_such_file_or_directory)
        error = versefile_errc::dangling_link;
    return target;
}

} // namespace

#ifdef _WIN32

namespace {

// GetLastError is read before any other call can overwrite it, and a zero code becomes
// ERROR_GEN_FAILURE so that a failure never comes back as an empty error_code, which callers would
// read as success.
std::error_code lasterror()
{
    const DWORD code = GetLastError();
    return {static_cast<int>(code != ERROR_SUCCESS ? code : ERROR_GEN_FAILURE),
            std::system_category()};
}

// Joins the two 32-bit halves into one count of 100-nanosecond ticks.
std::int64_t filetime(const FILETIME& time)
{
    return static_cast<std::int64_t>((std::uint64_t{time.dwHighDateTime} << 32) |
                                     time.dwLowDateTime);
}

// For example, high 1 and low 5 give 4294967301.
std::uint64_t join(DWORD high, DWORD low)
{
    return (std::uint64_t{high} << 32) | low;
}

// A handle that is closed when it goes.
struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// A failed open yields a null ScopedHandle, so INVALID_HANDLE_VALUE is never closed, and the
// failure's code is left for lasterror.
ScopedHandle createfile(const fs::path& path, DWORD access, DWORD sharing, DWORD disposition)
{
    // Backup semantics let a folder be opened too, so it is told apart from a file by what it is.
    const HANDLE handle = CreateFileW(path.c_str(), access, sharing, nullptr, disposition,
                                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    return ScopedHandle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

// Anything but a regular file is refused.
std::error_code checkregular(HANDLE handle, FileStamp& stamp)
{
    // The folder test comes first because backup semantics lets CreateFileW open folders;
    // GetFileType then refuses pipes and consoles. The stamp is written only on success, and
    // device and file stay 0 on this system.
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return lasterror();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::make_error_code(std::errc::is_a_directory);
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return versefile_errc::not_a_regular_file;
    stamp = FileStamp{.size = join(info.nFileSizeHigh, info.nFileSizeLow),
                      .modified = filetime(info.ftLastWriteTime)};
    return {};
}

// Far beyond any verse file's end, so the lock that serialises the writers never stands in the
// way of a reader: Windows enforces the locks it grants on the bytes they cover.
constexpr DWORD lockoffsethigh = 0x7FFFFFFF;

// Splits a 64-bit offset into the halves OVERLAPPED takes: 0x1'0000'0010 gives OffsetHigh 1 and
// Offset 0x10.
OVERLAPPED at(std::uint64_t offset)
{
    OVERLAPPED overlapped{};
    overlapped.Offset = static_cast<DWORD>(offset);
    overlapped.OffsetHigh = static_cast<DWORD>(offset >> 32);
    return overlapped;
}

// A call that succeeds but writes fewer bytes than asked is reported as a full disk, so callers
// see every partial write as an error.
std::error_code writeall(HANDLE handle, std::string_view bytes, OVERLAPPED* where)
{
    DWORD written = 0;
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, where))
        return lasterror();
    if (written != bytes.size())
        return {ERROR_DISK_FULL, std::system_category()};
    return {};
}

} // namespace

// Looks at the name without opening the file, so it answers even while another program holds the
// file open.
FileStamp stampof(const fs::path& path, std::error_code& error)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) {
        error = lasterror();
        return {};
    }
    error.clear();
    return {.size = join(data.nFileSizeHigh, data.nFileSizeLow),
            .modified = filetime(data.ftLastWriteTime)};
}

// Read mode opens only an existing file, while OPEN_ALWAYS lets append mode create a missing one.
// The handle stays in the ScopedHandle until checkregular passes, so a refused handle is closed on
// return and handle_ stays null.
SystemFile::SystemFile(const fs::path& path, Mode mode, std::error_code& error)
{
    // Writes to a handle with FILE_APPEND_DATA and no FILE_WRITE_DATA always go to the end.
    const DWORD access = mode == Mode::read ? GENERIC_READ : FILE_GENERIC_READ | FILE_APPEND_DATA;
    ScopedHandle handle =
        createfile(path, access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   mode == Mode::read ? OPEN_EXISTING : OPEN_ALWAYS);
    if (!handle) {
        error = lasterror();
        return;
    }
    error = checkregular(handle.get(), stamp_);
    if (!error)
        handle_ = handle.release();
}

SystemFile::~SystemFile()
{
    close();
}

// The source is left with a null handle, so its destructor closes nothing.
SystemFile::SystemFile(SystemFile&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), stamp_(other.stamp_)
{
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept
{
    // Without this guard a self-move would close the handle and then take back the null that close
    // left.
    if (this != &other) {
        close();
        handle_ = std::exchange(other.handle_, nullptr);
        stamp_ = other.stamp_;
    }
    return *this;
}

bool SystemFile::isopen() const
{
    return handle_ != nullptr;
}

void SystemFile::close()
{
    if (handle_)
        CloseHandle(std::exchange(handle_, nullptr));
}

// This reads at the handle's current position and moves it forward; a count of 0 means the end of
// the file.
std::int64_t SystemFile::read(char* buffer, std::size_t size, std::error_code& error)
{
    DWORD count = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, nullptr)) {
        error = lasterror();
        return -1;
    }
    return count;
}

// An ERROR_HANDLE_EOF from reading at or past the end becomes a 0-byte read with no error, the
// same answer the POSIX half gives.
std::int64_t SystemFile::readat(std::uint64_t offset, char* buffer, std::size_t size,
                                std::error_code& error)
{
    OVERLAPPED where = at(offset);
    DWORD count = 0;
    if (!ReadFile(handle_, buffer, static_cast<DWORD>(size), &count, &where)) {
        error = lasterror();
        if (error.value() == ERROR_HANDLE_EOF) {
            error.clear();
            return 0;
        }
        return -1;
    }
    return count;
}

std::error_code SystemFile::seek(std::uint64_t offset)
{
    LARGE_INTEGER distance;
    distance.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(handle_, distance, nullptr, FILE_BEGIN) ? std::error_code()
                                                                    : lasterror();
}

// This takes one byte at the offset OffsetHigh puts far past the end. Without
// LOCKFILE_FAIL_IMMEDIATELY the call waits until the lock is granted, and the lock belongs to this
// handle, so closing it lets go.
std::error_code SystemFile::lock()
{
    OVERLAPPED where{};
    where.OffsetHigh = lockoffsethigh;
    return LockFileEx(handle_, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &where) ? std::error_code()
                                                                         : lasterror();
}

std::error_code SystemFile::size(std::uint64_t& bytes)
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(handle_, &size))
        return lasterror();
    bytes = static_cast<std::uint64_t>(size.QuadPart);
    return {};
}

// No OVERLAPPED is passed: with FILE_APPEND_DATA alone, each write lands at the current end, not
// at the handle's position.
std::error_code SystemFile::append(std::string_view bytes)
{
    return writeall(handle_, bytes, nullptr);
}

// The second handle writes to the same file and is closed on return by ScopedHandle. Setting the
// end to 1000 leaves bytes 0 to 999.
std::error_code SystemFile::truncate(std::uint64_t bytes)
{
    // The append handle may not cut the file; a second one, under the writers' lock, may.
    const HANDLE reopened = ReOpenFile(handle_, GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, 0);
    if (reopened == INVALID_HANDLE_VALUE)
        return lasterror();
    const ScopedHandle writer(reopened);
    FILE_END_OF_FILE_INFO end;
    end.EndOfFile.QuadPart = static_cast<LONGLONG>(bytes);
    return SetFileInformationByHandle(writer.get(), FileEndOfFileInfo, &end, sizeof end)
               ? std::error_code()
               : lasterror();
}

std::error_code SystemFile::flush()
{
    return FlushFileBuffers(handle_) ? std::error_code() : lasterror();
}

// The link is resolved first, so the link stays and its target gets the new contents. The read
// open refuses a folder or device standing there, while a missing file is fine. It is closed again
// so nothing of ours holds the target at the move.
std::error_code replacefile(const fs::path& path, std::string_view bytes)
{
    std::error_code error;
    const fs::path target = linktarget(path, error);
    if (error)
        return error;
    SystemFile existing(target, SystemFile::Mode::read, error);
    if (error && error != std::errc::no_such_file_or_directory)
        return error;
    existing.close();

    const fs::path building = buildingpath(target);
    {
        // This opens with no sharing and CREATE_ALWAYS, so a leftover ".new" is overwritten. The
        // enclosing block closes the handle before MoveFileExW, which could not move a file that
        // is still open.
        ScopedHandle file = createfile(building, GENERIC_WRITE, 0, CREATE_ALWAYS);
        if (!file)
            return lasterror();
        error = writeall(file.get(), bytes, nullptr);
        if (!error && !FlushFileBuffers(file.get()))
            error = lasterror();
    }
    // MOVEFILE_WRITE_THROUGH returns only once the move is on the disk.
    if (!error && !MoveFileExW(building.c_str(), target.c_str(),
                               MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        error = lasterror();
    // This removes the half-built file so that no ".new" is left behind after a failure.
    if (error)
        DeleteFileW(building.c_str());
    return error;
}

#else

namespace {

// A zero errno becomes EIO so a failure is never reported as success.
std::error_code lasterror()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

// The time is in nanoseconds: 10 seconds and 5 nanoseconds give 10'000'000'005.
FileStamp stampfrom(const struct stat& status)
{
    return {.device = static_cast<std::uint64_t>(status.st_dev),
            .file = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                        status.st_mtim.tv_nsec};
}

// Opens without blocking on a pipe or a device, then refuses anything but a regular file.
int openregular(const fs::path& path, int flags, FileStamp& stamp, std::error_code& error)
{
    // The open is retried on EINTR. O_NONBLOCK keeps a pipe with no writer from stalling the open,
    // O_NOCTTY keeps a terminal from becoming ours, and 0666, narrowed by the umask, applies only
    // with O_CREAT.
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket, or a pipe with nobody at the other end, opened without blocking.
        error = errno == ENXIO ? versefile_errc::not_a_regular_file : lasterror();
        return -1;
    }
    // fstat looks at the descriptor, so the check covers what was actually opened even if the name
    // changed meanwhile; every refusal closes it.
    struct stat status;
    if (::fstat(fd, &status) != 0)
        error = lasterror();
    else if (S_ISDIR(status.st_mode))
        error = std::make_error_code(std::errc::is_a_directory);
    else if (!S_ISREG(status.st_mode))
        error = versefile_errc::not_a_regular_file;
    else {
        // O_NONBLOCK stays: on a regular file it changes nothing.
        error.clear();
        stamp = stampfrom(status);
        return fd;
    }
    ::close(fd);
    return -1;
}

bool islink(const fs::path& path)
{
    std::error_code ignored;
    return fs::is_symlink(fs::symlink_status(path, ignored));
}

std::error_code writeall(int fd, std::string_view bytes)
{
    // One call carries a whole record; a short write happens only when the disk is full.
    while (!bytes.empty()) {
        const ssize_t count = ::write(fd, bytes.data(), bytes.size());
        // An interrupted write is retried, and a write of 0 bytes makes no progress, so it ends
        // the loop as a full device.
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? lasterror() : std::make_error_code(std::errc::no_space_on_device);
        bytes.remove_prefix(static_cast<std::size_t>(count));
    }
    return {};
}

// A bare file name has an empty parent, which stands for the current folder. Syncing the folder
// makes the rename itself survive a crash.
std::error_code syncfolder(const fs::path& file)
{
    fs::path folder = file.parent_path();
    if (folder.empty())
        folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lasterror();
    const std::error_code error = ::fsync(fd) == 0 ? std::error_code() : lasterror();
    ::close(fd);
    return error;
}

} // namespace

// stat follows links, so the stamp is that of the link's target.
FileStamp stampof(const fs::path& path, std::error_code& error)
{
    struct stat status;
    if (::stat(path.c_str(), &status) != 0) {
        error = lasterror();
        return {};
    }
    error.clear();
    return stampfrom(status);
}

SystemFile::SystemFile(const fs::path& path, Mode mode, std::error_code& error)
{
    if (mode == Mode::read) {
        fd_ = openregular(path, O_RDONLY, stamp_, error);
    } else {
        // Created only where nothing stands: O_EXCL follows no link, so a link to a missing file
        // is left as it is, and no file appears at its target.
        fd_ = openregular(path, O_RDWR | O_APPEND, stamp_, error);
        // First this opens an existing file. If none exists, it creates one with O_EXCL, and if
        // another process created it in between, it opens that one. A dangling link fails O_EXCL
        // with EEXIST, then the plain open fails with ENOENT, and the check below reports
        // dangling_link.
        if (error == std::errc::no_such_file_or_directory)
            fd_ = openregular(path, O_RDWR | O_APPEND | O_CREAT | O_EXCL, stamp_, error);
        if (error == std::errc::file_exists)
            fd_ = openregular(path, O_RDWR | O_APPEND, stamp_, error);
    }
    // Read mode gets the same answer for a link whose target is missing.
    if (error == std::errc::no_such_file_or_directory && islink(path))
        error = versefile_errc::dangling_link;
}

SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), stamp_(other.stamp_)
{
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept
{
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        stamp_ = other.stamp_;
    }
    return *this;
}

bool SystemFile::isopen() const
{
    return fd_ >= 0;
}

void SystemFile::close()
{
    if (fd_ >= 0)
        ::close(std::exchange(fd_, -1));
}

std::int64_t SystemFile::read(char* buffer, std::size_t size, std::error_code& error)
{
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, size);
        if (count >= 0)
            return count;
        if (errno != EINTR) {
            error = lasterror();
            return -1;
        }
    }
}

// pread takes the offset per call and leaves the descriptor's position where it was; EINTR is
// retried.
std::int64_t SystemFile::readat(std::uint64_t offset, char* buffer, std::size_t size,
                                std::error_code& error)
{
    for (;;) {
        const ssize_t count = ::pread(fd_, buffer, size, static_cast<off_t>(offset));
        if (count >= 0)
            return count;
        if (errno != EINTR) {
            error = lasterror();
            return -1;
        }
    }
}

std::error_code SystemFile::seek(std::uint64_t offset)
{
    return ::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0 ? std::error_code()
                                                                   : lasterror();
}

// This waits until the lock is granted and retries after a signal. The flock lock belongs to the
// open file, so closing the descriptor lets it go.
std::error_code SystemFile::lock()
{
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR)
            return lasterror();
    return {};
}

std::error_code SystemFile::size(std::uint64_t& bytes)
{
    struct stat status;
    if (::fstat(fd_, &status) != 0)
        return lasterror();
    bytes = static_cast<std::uint64_t>(status.st_size);
    return {};
}

std::error_code SystemFile::append(std::string_view bytes)
{
    return writeall(fd_, bytes);
}

// O_APPEND limits only where writes go, so the same descriptor can cut the file.
std::error_code SystemFile::truncate(std::uint64_t bytes)
{
    return ::ftruncate(fd_, static_cast<off_t>(bytes)) == 0 ? std::error_code() : lasterror();
}

std::error_code SystemFile::flush()
{
    return ::fsync(fd_) == 0 ? std::error_code() : lasterror();
}

// This follows the same steps as the Windows half, and adds a sync of the folder after the rename.
std::error_code replacefile(const fs::path& path, std::string_view bytes)
{
    std::error_code error;
    const fs::path target = linktarget(path, error);
    if (error)
        return error;
    FileStamp ignored;
    const int existing = openregular(target, O_RDONLY, ignored, error);
    if (existing >= 0)
        ::close(existing);
    else if (error != std::errc::no_such_file_or_directory)
        return error;

    const fs::path building = buildingpath(target);
    // O_NOFOLLOW refuses a link standing at the ".new" name instead of writing through it, and
    // O_TRUNC empties a leftover.
    const int fd = openregular(building, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, ignored, error);
    if (fd < 0)
        return error;
    error = writeall(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = lasterror();
    // The close result is checked as well, since a write error may only show up at close.
    if (::close(fd) != 0 && !error)
        error = lasterror();
    // rename replaces the target in one step, so readers see either the old file or the new one.
    if (!error && ::rename(building.c_str(), target.c_str()) != 0)
        error = lasterror();
    if (error) {
        ::unlink(building.c_str());
        return error;
    }
    // The rename counts as durable only once the folder holding it is synced.
    return syncfolder(target);
}

#endif

} // namespace orlinde
