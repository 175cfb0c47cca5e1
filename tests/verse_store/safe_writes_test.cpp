// What another program may do to the verse file while Orlinde opens or writes it: swap a pipe in,
// leave a link to a missing file, hold it open without sharing. Orlinde answers at once with the
// system's reason and leaves whatever stands there as it was.

#include "utf8_check.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using orlinde::versefile_errc;
using orlinde::VerseFileError;

namespace {

using SafeWrites = VerseFolder;

bool islink(const fs::path& path)
{
#ifdef _WIN32
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    return fs::is_symlink(fs::symlink_status(path));
#endif
}

// Makes `link` a symbolic link to `target`, as the system's own call makes it. (Wine's says it
// made one and makes nothing: there dangling_link_test.sh makes the links from outside.)
std::error_code makelink(const fs::path& target, const fs::path& link)
{
#ifdef _WIN32
    if (!CreateSymbolicLinkW(link.c_str(), target.c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return {static_cast<int>(GetLastError()), std::system_category()};
    if (!islink(link))
        return std::make_error_code(std::errc::function_not_supported);
    return {};
#else
    std::error_code error;
    fs::create_symlink(target, link, error);
    return error;
#endif
}

TEST_F(SafeWrites, ALinkToAMissingFileIsReportedAndNeverReplaced)
{
    const fs::path target = folder / "on a stick" / "prayerv.txt";
    if (const std::error_code error = makelink(target, file))
        GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    EXPECT_EQ(verses.open(), versefile_errc::dangling_link);
    try {
        verses.append("lost?");
        ADD_FAILURE() << "an Add through a link to a missing file succeeded";
    } catch (const VerseFileError& e) {
        EXPECT_EQ(e.reason(), versefile_errc::dangling_link);
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
    }
    // Building never replaces what stands at the name.
    verses.builddefaults();
    EXPECT_TRUE(islink(file));
    EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST_F(SafeWrites, ALinkToAMissingFileInAFolderThatIsThereGetsNoFileEither)
{
    const fs::path target = folder / "missing.txt";
    if (const std::error_code error = makelink(target, file))
        GTEST_SKIP() << "no symbolic link can be made here: " << error.message();
    EXPECT_THROW(verses.append("lost?"), VerseFileError);
    verses.builddefaults();
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(islink(file));
}

#ifdef _WIN32

// A handle another program holds on the file, sharing nothing: a backup or a sync program.
class ExclusiveHold
{
public:
    explicit ExclusiveHold(const fs::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~ExclusiveHold() { CloseHandle(handle_); }
    ExclusiveHold(const ExclusiveHold&) = delete;
    ExclusiveHold& operator=(const ExclusiveHold&) = delete;
    bool held() const { return handle_ != INVALID_HANDLE_VALUE; }

private:
    HANDLE handle_;
};

// An editor saves, and a backup program copies, with the file opened for themselves alone: it
// must be free whenever Orlinde waits for the user.
TEST_F(SafeWrites, BetweenRequestsAnotherProgramMayOpenTheFileSharingNothing)
{
    writebytes(file, "\"one\"\r\n\"two\"\r\n\"three\"\r\n");
    ASSERT_FALSE(verses.open());
    EXPECT_TRUE(ExclusiveHold(file).held());
    ASSERT_EQ(verses.nextverse(), "one");
    for (const DWORD access : {GENERIC_READ, GENERIC_READ | GENERIC_WRITE}) {
        const HANDLE alone = CreateFileW(file.c_str(), access, 0, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(alone, INVALID_HANDLE_VALUE) << GetLastError();
        CloseHandle(alone);
    }
    // Reading goes on where it was.
    EXPECT_EQ(verses.nextverse(), "two");
    EXPECT_TRUE(ExclusiveHold(file).held());
    EXPECT_EQ(verses.nextverse(), "three");
}

TEST_F(SafeWrites, AFileHeldWithoutSharingGivesTheSharingViolationAsTheReason)
{
    writebytes(file, "\"kept\"\r\n");
    const ExclusiveHold hold(file);
    ASSERT_TRUE(hold.held());
    const std::error_code error = verses.open();
    EXPECT_EQ(error, std::error_code(ERROR_SHARING_VIOLATION, std::system_category()));
    try {
        verses.append("lost?");
        FAIL() << "appending to a file held without sharing succeeded";
    } catch (const VerseFileError& e) {
        EXPECT_EQ(e.reason(), error);
        EXPECT_NE(std::string(e.what()).find(error.message()), std::string::npos) << e.what();
        // The system's reason comes in UTF-8, as the windows take all text.
        EXPECT_TRUE(validutf8(e.what()));
        EXPECT_NE(error.message(), std::make_error_code(std::errc::permission_denied).message());
    }
}

#else

// Runs `action` with a deadline: an open that blocks on a pipe fails the test instead of hanging
// it. `unblock` ends such a block, so the test can finish.
template <typename Action> void withindeadline(Action action, const fs::path& pipe)
{
    auto done = std::async(std::launch::async, action);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready)
        return done.get();
    ADD_FAILURE() << "blocked on the pipe at " << pipe;
    for (;;) {
        // Whoever waits on the pipe is let through by a peer at its other end.
        const int peer = ::open(pipe.c_str(), O_RDWR | O_NONBLOCK);
        if (peer >= 0)
            ::close(peer);
        if (done.wait_for(std::chrono::milliseconds(100)) == std::future_status::ready)
            return;
    }
}

TEST_F(SafeWrites, AnAddOntoAPipeIsRefusedAtOnceAndThePipeStays)
{
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    withindeadline(
        [&] {
            try {
                verses.append("into the pipe?");
                ADD_FAILURE() << "appending to a pipe succeeded";
            } catch (const VerseFileError& e) {
                EXPECT_EQ(e.reason(), versefile_errc::not_a_regular_file);
            }
        },
        file);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
}

TEST_F(SafeWrites, APipeSwappedInJustBeforeTheOpenNeverBlocksIt)
{
    writebytes(folder / "regular", "\"a verse\"\r\n");
    ASSERT_EQ(mkfifo((folder / "pipe").c_str(), 0600), 0);
    std::atomic<bool> stop = false;
    // Moves the pipe and the file in and out of the verse file's name as fast as it can.
    std::thread swapper([&] {
        for (bool pipe = false; !stop; pipe = !pipe) {
            const fs::path from = folder / (pipe ? "pipe" : "regular");
            std::error_code ignored;
            fs::rename(from, file, ignored);
            fs::rename(file, from, ignored);
        }
    });
    withindeadline(
        [&] {
            for (int i = 0; i < 2000; ++i) {
                const std::error_code error = verses.open();
                EXPECT_TRUE(!error || error == std::errc::no_such_file_or_directory ||
                            error == versefile_errc::not_a_regular_file)
                    << error.message();
            }
        },
        file);
    stop = true;
    swapper.join();
}

TEST_F(SafeWrites, BuildingLeavesALinkToAFileAndItsFileAsTheyAre)
{
    const fs::path target = folder / "verses.txt";
    writebytes(target, "\"old\"\r\n");
    fs::create_symlink(target, file);
    verses.builddefaults();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(readbytes(target), "\"old\"\r\n");
}

TEST_F(SafeWrites, BuildingNeverBlocksOnOrReplacesAPipe)
{
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    withindeadline([&] { verses.builddefaults(); }, file);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
    EXPECT_EQ(names(), std::vector<std::string>{"prayerv.txt"});
}

#endif

} // namespace
