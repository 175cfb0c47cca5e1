// Disks that lack what the verse store asks of them first: locks (NFS without its lock daemon,
// some network redirectors), files without names, renames that replace nothing and second names
// (FAT and exFAT through FUSE, shared folders of virtual machines). Each case has the writer's
// calls answer as such a disk answers them, through a preloaded shim on Linux and hooks on the
// writer's own kernel32 imports on Windows: an Add and the start-up's build still work, and a
// failure that is no such lack still fails, naming its reason, and leaves nothing of its own.

#include "child_process.h"
#include "file_io.h"
#include "refusals.h"
#include "run_writer.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using orlinde::versefile_errc;

namespace {

const std::string verse = "Matthew 7:7  Ask, and it will be given you.";
const std::string record = "\"" + verse + "\"\r\n";
const std::string old = "\"Psalm 23:1  The Lord is my shepherd\"\r\n";
const std::string other = "\"Another program's verse\"\r\n";

std::string defaults()
{
    return readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt");
}

struct Case
{
    std::string name;
    std::string refused = {};                // as ORLINDE_REFUSE takes it
    std::string meddle = {};                 // as ORLINDE_MEDDLE takes it
    std::optional<std::string> before = {};  // none: there is no file
    bool build = false;                      // the start-up's build, not an Add
    std::optional<std::error_code> why = {}; // none: it succeeds
    std::optional<std::string> after = {};   // none: there is no file
};

std::error_code systemerror(int code)
{
#ifdef _WIN32
    return {code, std::system_category()};
#else
    return {code, std::generic_category()};
#endif
}

#ifdef _WIN32

const std::string cannotlink = "CreateHardLinkW:ERROR_INVALID_FUNCTION";
// What some network redirectors answer: no second name, and no move either.
const std::string cannotmove = cannotlink + ",MoveFileExW:ERROR_NOT_SUPPORTED";

std::vector<Case> cases()
{
    return {
        {.name = "locks not supported",
         .refused = "LockFileEx:ERROR_NOT_SUPPORTED",
         .before = old,
         .after = old + record},
        {.name = "locks an invalid function",
         .refused = "LockFileEx:ERROR_INVALID_FUNCTION",
         .before = old,
         .after = old + record},
        {.name = "a lock another program holds",
         .refused = "LockFileEx:ERROR_LOCK_VIOLATION",
         .before = old,
         .why = versefile_errc::in_use,
         .after = old},
        {.name = "a lock that fails",
         .refused = "LockFileEx:ERROR_IO_DEVICE",
         .before = old,
         .why = systemerror(ERROR_IO_DEVICE),
         .after = old},
        {.name = "no second names: moved there", .refused = cannotlink, .after = record},
        {.name = "no second names, no moves", .refused = cannotmove, .after = record},
        {.name = "no second names, no moves, building",
         .refused = cannotmove,
         .build = true,
         .after = defaults()},
        {.name = "no second names, a move that fails",
         .refused = cannotlink + ",MoveFileExW:ERROR_ACCESS_DENIED",
         .why = systemerror(ERROR_ACCESS_DENIED)},
        {.name = "no second names, no moves, the write at the name fails",
         .refused = cannotmove + ",writeatname:ERROR_DISK_FULL",
         .why = systemerror(ERROR_DISK_FULL)},
        {.name = "no second names, no moves, the flush at the name fails",
         .refused = cannotmove + ",flushatname:ERROR_IO_DEVICE",
         .why = systemerror(ERROR_IO_DEVICE)},
        {.name = "no second names, no moves, another file at the name before the flush fails",
         .refused = cannotmove + ",flushatname:ERROR_IO_DEVICE",
         .meddle = "takename",
         .why = systemerror(ERROR_IO_DEVICE),
         .after = other},
        {.name = "no second names, no moves, another file at the name first",
         .refused = cannotmove,
         .meddle = "appear",
         .after = other + record},
        {.name = "no second names, no moves, another file at the name first, building",
         .refused = cannotmove,
         .meddle = "appear",
         .build = true,
         .after = other},
    };
}

std::string writer()
{
    return utf8(besideself("verse_writer_refusing"));
}

Settings seam()
{
    return {};
}

#else

// What FAT and exFAT through FUSE answer.
const std::string fat = "tmpfile:EOPNOTSUPP,noreplace:EINVAL,link:EPERM";

std::vector<Case> cases()
{
    return {
        {.name = "no locks (NFS without its lock daemon)",
         .refused = "flock:ENOLCK",
         .before = old,
         .after = old + record},
        {.name = "locks not supported",
         .refused = "flock:EOPNOTSUPP",
         .before = old,
         .after = old + record},
        {.name = "locks not implemented",
         .refused = "flock:ENOSYS",
         .before = old,
         .after = old + record},
        {.name = "locks an invalid call",
         .refused = "flock:EINVAL",
         .before = old,
         .after = old + record},
        {.name = "a lock another program holds",
         .refused = "flock:EWOULDBLOCK",
         .before = old,
         .why = versefile_errc::in_use,
         .after = old},
        {.name = "a lock on a bad descriptor",
         .refused = "flock:EBADF",
         .before = old,
         .why = systemerror(EBADF),
         .after = old},
        {.name = "a lock that fails",
         .refused = "flock:EIO",
         .before = old,
         .why = systemerror(EIO),
         .after = old},
        {.name = "no files without a name (NFS)", .refused = "tmpfile:EOPNOTSUPP", .after = record},
        {.name = "no files without a name, an older kernel: second names",
         .refused = "tmpfile:EISDIR,noreplace:EINVAL",
         .after = record},
        {.name = "no files without a name nor second names (FAT in the kernel)",
         .refused = "tmpfile:EOPNOTSUPP,link:EPERM",
         .after = record},
        {.name = "FAT and exFAT through FUSE", .refused = fat, .after = record},
        {.name = "FAT and exFAT through FUSE, building",
         .refused = fat,
         .build = true,
         .after = defaults()},
        {.name = "shared folders (9p)",
         .refused = "tmpfile:EOPNOTSUPP,noreplace:ENOSYS,link:EOPNOTSUPP",
         .after = record},
        {.name = "a FUSE file system without links",
         .refused = "tmpfile:EOPNOTSUPP,noreplace:EINVAL,link:ENOSYS",
         .after = record},
        {.name = "a folder that cannot be flushed",
         .refused = "flushfolder:EINVAL",
         .after = record},
        {.name = "FAT through FUSE, a folder that cannot be flushed",
         .refused = fat + ",flushfolder:EINVAL",
         .after = record},
        {.name = "a folder whose flush fails",
         .refused = "flushfolder:EIO",
         .why = systemerror(EIO),
         .after = record},
        {.name = "no renames that replace nothing, a link that fails",
         .refused = "tmpfile:EOPNOTSUPP,noreplace:EINVAL,link:EIO",
         .why = systemerror(EIO)},
        {.name = "a rename that fails",
         .refused = "tmpfile:EOPNOTSUPP,noreplace:EIO",
         .why = systemerror(EIO)},
        {.name = "FAT through FUSE, the write at the name fails",
         .refused = fat + ",writeatname:ENOSPC",
         .why = systemerror(ENOSPC)},
        {.name = "FAT through FUSE, the flush at the name fails",
         .refused = fat + ",flushatname:EIO",
         .why = systemerror(EIO)},
        {.name = "FAT through FUSE, another file at the name before the flush fails",
         .refused = fat + ",flushatname:EIO",
         .meddle = "takename",
         .why = systemerror(EIO),
         .after = other},
        {.name = "FAT through FUSE, another file at the name first",
         .refused = fat,
         .meddle = "appear",
         .after = other + record},
        {.name = "FAT through FUSE, another file at the name first, building",
         .refused = fat,
         .meddle = "appear",
         .build = true,
         .after = other},
    };
}

std::string writer()
{
    return utf8(besideself("verse_writer"));
}

Settings seam()
{
    // A preloaded library cannot come before the sanitizer's runtime; it needs to come first only
    // when it replaces allocation, which the shim does not.
    const char* options = std::getenv("ASAN_OPTIONS");
    return {{"LD_PRELOAD", utf8(besideself("librefusing_shim.so"))},
            {"ASAN_OPTIONS", std::string(options ? options : "") + ":verify_asan_link_order=0"}};
}

#endif

class LackingFileSystems : public VerseFolder
{
protected:
    ~LackingFileSystems() override
    {
        std::error_code ignored;
        fs::remove(said, ignored);
    }

    Finished run(const std::vector<std::string>& arguments, const Settings& settings) const
    {
        return runwriter(writer(), arguments, settings, said);
    }

    const fs::path said = fs::path(folder.string() + ".said");
};

TEST_F(LackingFileSystems, WhatTheDiskLacksIsDoneWithoutAndWhatFailsStillFails)
{
    for (const Case& test : cases()) {
        SCOPED_TRACE(test.name);
        fs::remove(file);
        if (test.before)
            writebytes(file, *test.before);
        Settings settings = seam();
        settings.insert(settings.end(), {{refusals::refusevariable, test.refused},
                                         {refusals::meddlevariable, test.meddle},
                                         {refusals::filevariable, utf8(file)},
                                         {refusals::bytesvariable, other}});
        const std::vector<std::string> arguments =
            test.build ? std::vector<std::string>{"build", utf8(file)}
                       : std::vector<std::string>{"append", utf8(file), verse};
        const Finished finished = run(arguments, settings);
        if (test.why) {
            EXPECT_EQ(finished.status, 1) << finished.said;
            EXPECT_NE(finished.said.find(orlinde::systemreason(*test.why)), std::string::npos)
                << finished.said;
            EXPECT_NE(finished.said.find(utf8(file)), std::string::npos) << finished.said;
        } else {
            EXPECT_EQ(finished.status, 0) << finished.said;
        }
        if (test.after)
            EXPECT_EQ(readbytes(file), *test.after);
        else
            EXPECT_FALSE(fs::exists(file)) << readbytes(file);
        // Nothing of its own is left beside the verse file.
        EXPECT_EQ(names(), test.after ? std::vector<std::string>{"prayerv.txt"}
                                      : std::vector<std::string>{});
    }
}

#ifndef _WIN32

// A lock another program really holds, as `flock prayerv.txt COMMAND` takes it: an Add still
// waits for it, then says the file is in use, and leaves it as it was.
TEST_F(LackingFileSystems, ALockAnotherProgramHoldsIsStillWaitedFor)
{
    writebytes(file, old);
    ChildProcess holder(
        {.program = "flock", .arguments = {"--no-fork", utf8(file), "sleep", "infinity"}});
    ASSERT_NE(holder.id(), 0u) << "flock could not be started";
    // Held once a lock of this process's own cannot be had.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool held = false;
    while (!held && std::chrono::steady_clock::now() < deadline) {
        held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!held) {
            ::flock(fd, LOCK_UN);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ::close(fd);
    EXPECT_TRUE(held) << "flock never took the lock";
    const Finished finished = run({"append", utf8(file), verse}, {});
    holder.letgo();
    EXPECT_EQ(finished.status, 1) << finished.said;
    EXPECT_NE(finished.said.find("in use"), std::string::npos) << finished.said;
    EXPECT_EQ(readbytes(file), old);
}

#endif

} // namespace
