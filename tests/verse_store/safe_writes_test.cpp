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

TEST_F(SafeWrites, ALinkToAMissingFileIsReportedAndNeverReplaced)
{
    const fs::path target = folder / "on a stick" / "prayerv.txt";
    fs::create_symlink(target, file);
    EXPECT_EQ(verses.open(), versefile_errc::dangling_link);
    for (const auto& write : {+[](orlinde::VerseSource& v) { v.builddefaults(); },
                              +[](orlinde::VerseSource& v) { v.append("lost?"); }}) {
        try {
            write(verses);
            ADD_FAILURE() << "a write through a link to a missing file succeeded";
        } catch (const VerseFileError& e) {
            EXPECT_EQ(e.reason(), versefile_errc::dangling_link);
            EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(fs::read_symlink(file), target);
    EXPECT_FALSE(fs::exists(target.parent_path()));
}

TEST_F(SafeWrites, ALinkToAMissingFileInAFolderThatIsThereGetsNoFileEither)
{
    const fs::path target = folder / "missing.txt";
    fs::create_symlink(target, file);
    EXPECT_THROW(verses.append("lost?"), VerseFileError);
    EXPECT_THROW(verses.builddefaults(), VerseFileError);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
}

TEST_F(SafeWrites, BuildingThroughALinkToAFileReplacesTheFileAndKeepsTheLink)
{
    const fs::path target = folder / "verses.txt";
    writebytes(target, "\"old\"\r\n");
    fs::create_symlink(target, file);
    verses.builddefaults();
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(file)));
    EXPECT_EQ(readbytes(target), readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt"));
}

TEST_F(SafeWrites, NothingButARegularFileIsBuiltOver)
{
    ASSERT_EQ(mkfifo(file.c_str(), 0600), 0);
    withindeadline([&] { EXPECT_THROW(verses.builddefaults(), VerseFileError); }, file);
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(file)));
}

#endif

} // namespace
