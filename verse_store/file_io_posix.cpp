#include "file_io.h"

#include "verse_file.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <sched.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace orlinde {

namespace {

std::error_code lasterror()
{
    return {errno != 0 ? errno : EIO, std::generic_category()};
}

FileStamp stampfrom(const struct stat& status)
{
    return {.device = static_cast<std::uint64_t>(status.st_dev),
            .file = static_cast<std::uint64_t>(status.st_ino),
            .size = static_cast<std::uint64_t>(status.st_size),
            .modified = static_cast<std::int64_t>(status.st_mtim.tv_sec) * 1'000'000'000 +
                        status.st_mtim.tv_nsec};
}

// Opens without blocking on a pipe or a device, then refuses anything but a regular file.
int openregular(const std::string& path, int flags, FileStamp& stamp, std::error_code& error)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        // A socket, or a pipe with nobody at the other end, opened without blocking.
        error = errno == ENXIO ? versefile_errc::not_a_regular_file : lasterror();
        return -1;
    }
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

bool islink(const std::string& path)
{
    struct stat status;
    return ::lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

std::error_code writeall(int fd, std::string_view bytes, std::uint64_t& written)
{
    // One call carries a whole record; a short write happens only when the disk is full.
    written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return count < 0 ? lasterror() : std::make_error_code(std::errc::no_space_on_device);
        written += static_cast<std::uint64_t>(count);
    }
    return {};
}

// Makes a new name in the folder of `file` durable. A folder that may be written but not read
// cannot be opened to flush it: the name is there all the same, so that is no failure.
std::error_code syncfolder(const std::string& file)
{
    const int fd = ::open(folderof(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno == EACCES ? std::error_code() : lasterror();
    // Some file systems cannot flush a folder at all (EINVAL): there is nothing more to do.
    const std::error_code error =
        ::fsync(fd) == 0 || errno == EINVAL ? std::error_code() : lasterror();
    ::close(fd);
    return error;
}

// How a file system says it cannot do what it was asked at all, as against failing at it.
bool cannotdo(int error)
{
    return error == EOPNOTSUPP || error == EINVAL || error == ENOSYS;
}

// Gives `from` the name `to` only when nothing stands there, and takes the name `from` away.
// `cannot` when the file system can do neither that nor give a file a second name.
std::error_code movenoreplace(const std::string& from, const std::string& to, bool& cannot)
{
    cannot = false;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return {};
    // File systems that cannot rename that way can still make a second name that replaces nothing.
    if (!cannotdo(errno))
        return lasterror();
    if (::link(from.c_str(), to.c_str()) != 0) {
        // FAT and exFAT have no second names, and say so as "not permitted".
        cannot = cannotdo(errno) || errno == EPERM;
        return lasterror();
    }
    ::unlink(from.c_str());
    return {};
}

} // namespace

std::string systemreason(std::error_code reason)
{
    return reason.message();
}

unsigned long processid()
{
    return static_cast<unsigned long>(::getpid());
}

void pausefor(std::chrono::microseconds time)
{
    if (time.count() == 0)
        ::sched_yield();
    else
        ::usleep(static_cast<useconds_t>(time.count()));
}

SystemFile::SystemFile(const std::string& path, Mode mode, std::error_code& error) : path_(path)
{
    if (mode == Mode::read) {
        fd_ = openregular(path, O_RDONLY, stamp_, error);
    } else {
        fd_ = openregular(path, O_RDWR | O_APPEND, stamp_, error);
    }
    if (error == std::errc::no_such_file_or_directory && islink(path))
        error = versefile_errc::dangling_link;
}

SystemFile::~SystemFile()
{
    close();
}

SystemFile::SystemFile(SystemFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)), position_(other.position_),
      stamp_(other.stamp_)
{
}

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept
{
    if (this != &other) {
        close();
        path_ = std::move(other.path_);
        fd_ = std::exchange(other.fd_, -1);
        position_ = other.position_;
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

// A descriptor keeps no other program from writing, replacing or removing the file: keep it.
void SystemFile::letgo() {}

bool SystemFile::takeback()
{
    return fd_ >= 0;
}

bool SystemFile::unchangedatname() const
{
    struct stat status;
    return ::stat(path_.c_str(), &status) == 0 && stampfrom(status) == stamp_;
}

std::int64_t SystemFile::read(char* buffer, std::size_t size, std::error_code& error)
{
    for (;;) {
        const ssize_t count = ::read(fd_, buffer, size);
        if (count >= 0) {
            position_ += static_cast<std::uint64_t>(count);
            return count;
        }
        if (errno != EINTR) {
            error = lasterror();
            return -1;
        }
    }
}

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
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0)
        return lasterror();
    position_ = offset;
    return {};
}

std::error_code SystemFile::trylock(bool& locked)
{
    while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK) {
            locked = false;
            return {};
        }
        // No locks here (NFS without its lock daemon, some FUSE file systems): nobody can hold
        // one either.
        if (errno == ENOLCK || cannotdo(errno))
            break;
        if (errno != EINTR)
            return lasterror();
    }
    locked = true;
    return {};
}

bool SystemFile::stillatname() const
{
    // A file removed from its name has no other: none stands there, or another file does.
    struct stat atname;
    if (::stat(path_.c_str(), &atname) != 0)
        return errno != ENOENT && errno != ENOTDIR;
    const FileStamp there = stampfrom(atname);
    return there.device == stamp_.device && there.file == stamp_.file;
}

bool SystemFile::restampatname()
{
    struct stat atname;
    if (::stat(path_.c_str(), &atname) != 0)
        return false;
    const FileStamp there = stampfrom(atname);
    if (there.device != stamp_.device || there.file != stamp_.file)
        return false;
    stamp_ = there;
    return true;
}

std::error_code SystemFile::restamp()
{
    struct stat status;
    if (::fstat(fd_, &status) != 0)
        return lasterror();
    stamp_ = stampfrom(status);
    return {};
}

std::error_code SystemFile::append(std::string_view bytes, std::uint64_t& written)
{
    return writeall(fd_, bytes, written);
}

std::error_code SystemFile::cutback(std::uint64_t size)
{
    return ::ftruncate(fd_, static_cast<off_t>(size)) == 0 ? std::error_code() : lasterror();
}

std::error_code SystemFile::flush()
{
    return ::fsync(fd_) == 0 ? std::error_code() : lasterror();
}

namespace {

// Makes `path` a name for what `fd` is open on, a file without a name yet, only where nothing
// stands: a link to a missing file, too, is left as it is.
std::error_code namefile(int fd, const std::string& path)
{
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0
               ? std::error_code()
               : lasterror();
}

// Writes `bytes` to `fd` and flushes them to the disk.
std::error_code writedurably(int fd, std::string_view bytes)
{
    std::uint64_t written = 0;
    std::error_code error = writeall(fd, bytes, written);
    if (!error && ::fsync(fd) != 0)
        error = lasterror();
    return error;
}

// Written without a name first, then named: a run that ends half-way leaves nothing behind.
// `cannot` when the file system cannot make a file without a name.
std::error_code createunnamed(const std::string& path, std::string_view bytes, bool& cannot)
{
    const int fd = ::open(folderof(path).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Systems from before such files take the call for opening a folder.
        cannot = cannotdo(errno) || errno == EISDIR;
        return lasterror();
    }
    cannot = false;
    std::error_code error = writedurably(fd, bytes);
    if (!error)
        error = namefile(fd, path);
    ::close(fd);
    return error;
}

// Written beside the name, then moved there: a run that ends half-way leaves only its own
// building name, which a later run removes. `cannot` when the file system cannot move it there
// without replacing anything.
std::error_code createbeside(const std::string& path, std::string_view bytes, bool& cannot)
{
    cannot = false;
    const std::string building = buildingname(path);
    FileStamp ignored;
    std::error_code error;
    // Made afresh, never through a link: what a run of this process's number left there goes first.
    ::unlink(building.c_str());
    const int fd = openregular(building, O_WRONLY | O_CREAT | O_EXCL, ignored, error);
    if (fd < 0)
        return error;
    error = writedurably(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = lasterror();
    if (!error)
        error = movenoreplace(building, path, cannot);
    if (error)
        ::unlink(building.c_str());
    return error;
}

// Written at the name itself, made there only where nothing stands: a crash meanwhile leaves it
// empty or in part. When the write fails, the file goes again, if it is still the one made here.
std::error_code createatname(const std::string& path, std::string_view bytes)
{
    FileStamp made;
    std::error_code error;
    const int fd = openregular(path, O_WRONLY | O_CREAT | O_EXCL, made, error);
    if (fd < 0)
        return error;
    error = writedurably(fd, bytes);
    if (::close(fd) != 0 && !error)
        error = lasterror();
    struct stat atname;
    if (error && ::lstat(path.c_str(), &atname) == 0 &&
        static_cast<std::uint64_t>(atname.st_dev) == made.device &&
        static_cast<std::uint64_t>(atname.st_ino) == made.file)
        ::unlink(path.c_str());
    return error;
}

// Whether no process has the number `process` any more. One that runs as another user is there.
bool processgone(unsigned long process)
{
    // 0 and what pid_t cannot hold name no single process.
    if (process == 0 || process > static_cast<unsigned long>(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH;
}

} // namespace

void removeleftovers(const std::string& path)
{
    const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(folderof(path).c_str()),
                                                     &::closedir);
    if (!folder)
        return;
    const int fd = ::dirfd(folder.get());
    const std::string_view file = filenameof(path);
    while (const dirent* entry = ::readdir(folder.get())) {
        const std::optional<unsigned long> process = buildingprocess(entry->d_name, file);
        struct stat status;
        // Never through a link: the name itself goes, and only when it is a file.
        if (process && processgone(*process) &&
            ::fstatat(fd, entry->d_name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISREG(status.st_mode))
            ::unlinkat(fd, entry->d_name, 0);
    }
}

std::error_code createfile(const std::string& path, std::string_view bytes, bool& created)
{
    created = false;
    removeleftovers(path);
    bool cannot = false;
    std::error_code error = createunnamed(path, bytes, cannot);
    if (cannot)
        error = createbeside(path, bytes, cannot);
    if (cannot)
        error = createatname(path, bytes);
    if (error)
        return error == std::errc::file_exists ? std::error_code() : error;
    created = true;
    return syncfolder(path);
}

} // namespace orlinde
