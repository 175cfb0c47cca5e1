// Preloaded into verse_writer: the file system answers the write of the record that holds
// $ORLINDE_SHIM_MARK, or its flush, the way FUSE and network file systems have been seen to, with
// $ORLINDE_LANDING one of
//   part_then_error  $ORLINDE_LANDING_KEEP bytes land, then the write fails (FAT over FUSE, full)
//   all_then_error   every byte lands, then the write fails
//   flush_drops      the write lands whole, the flush keeps $ORLINDE_LANDING_KEEP bytes of it and
//                    fails (sshfs on a full disk)
//   other_after      another program appends $ORLINDE_LANDING_OTHER just after the write
//   part_other_after $ORLINDE_LANDING_KEEP bytes land, another program appends after them, then
//                    the write fails
//   short_then_rest  the write takes $ORLINDE_LANDING_KEEP bytes and says so, the next the rest
//   replaced_after   another program puts a new file holding $ORLINDE_LANDING_OTHER at the name
//                    just after the write
//   part_replaced    $ORLINDE_LANDING_KEEP bytes land, another program puts a new file holding
//                    $ORLINDE_LANDING_OTHER at the name, then the write fails

#include "shim_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using shim::setting;

int marked = -1;
off_t endbeforewrite = 0;

std::size_t keep()
{
    return static_cast<std::size_t>(std::atol(std::getenv("ORLINDE_LANDING_KEEP")));
}

// Another program's line, written through a descriptor of its own.
void otherprogramappends()
{
    const std::string_view other = setting("ORLINDE_LANDING_OTHER");
    const int fd = ::open(std::getenv("ORLINDE_SHIM_FILE"), O_WRONLY | O_APPEND | O_CLOEXEC);
    const auto next = shim::real<&::write>("write");
    if (fd >= 0) {
        static_cast<void>(next(fd, other.data(), other.size()));
        ::close(fd);
    }
}

// Another program saving the file by renaming a new one over it.
void otherprogramreplaces()
{
    const std::string name = std::getenv("ORLINDE_SHIM_FILE");
    const std::string building = name + ".other";
    const std::string_view other = setting("ORLINDE_LANDING_OTHER");
    const auto next = shim::real<&::write>("write");
    const int fd = ::open(building.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        static_cast<void>(next(fd, other.data(), other.size()));
        ::close(fd);
        ::rename(building.c_str(), name.c_str());
    }
}

} // namespace

extern "C" ssize_t write(int fd, const void* buffer, size_t size)
{
    const auto next = shim::real<&::write>("write");
    if (marked >= 0 || !shim::holdsmark(buffer, size))
        return next(fd, buffer, size);
    marked = fd;
    struct stat status;
    endbeforewrite = ::fstat(fd, &status) == 0 ? status.st_size : 0;
    const std::string_view landing = setting("ORLINDE_LANDING");
    if (landing == "short_then_rest")
        return next(fd, buffer, keep());
    if (landing == "part_then_error" || landing == "part_other_after" ||
        landing == "part_replaced") {
        static_cast<void>(next(fd, buffer, keep()));
        if (landing == "part_other_after")
            otherprogramappends();
        if (landing == "part_replaced")
            otherprogramreplaces();
        errno = EPERM;
        return -1;
    }
    if (landing == "all_then_error") {
        static_cast<void>(next(fd, buffer, size));
        errno = EIO;
        return -1;
    }
    const ssize_t written = next(fd, buffer, size);
    if (landing == "other_after")
        otherprogramappends();
    if (landing == "replaced_after")
        otherprogramreplaces();
    return written;
}

extern "C" int fsync(int fd)
{
    const auto next = shim::real<&::fsync>("fsync");
    if (fd != marked || setting("ORLINDE_LANDING") != "flush_drops")
        return next(fd);
    marked = -1;
    static_cast<void>(::ftruncate(fd, endbeforewrite + static_cast<off_t>(keep())));
    errno = EIO;
    return -1;
}
