// Two programs adding verses to one file at once: every record arrives whole, none is lost.

#include "numbered_verse.h"
#include "verse_folder.h"
#include "verse_source.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#endif

namespace fs = std::filesystem;

namespace {

// The verse_writer program beside this test.
fs::path verse_writer()
{
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return fs::path(self).parent_path() / "verse_writer.exe";
#else
    return fs::canonical("/proc/self/exe").parent_path() / "verse_writer";
#endif
}

// A running verse_writer.
class Writer
{
public:
    explicit Writer(const std::vector<std::string>& arguments)
    {
#ifdef _WIN32
        std::wstring command = L"\"" + verse_writer().wstring() + L"\"";
        for (const std::string& argument : arguments)
            command += L" \"" + fs::path(argument).wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        EXPECT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                   nullptr, &startup, &process));
        CloseHandle(process.hThread);
        process_ = process.hProcess;
#else
        const std::string program = verse_writer().string();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, program.c_str(), nullptr, nullptr, argv.data(), environ), 0);
#endif
    }

    // Waits for it to end; its exit status.
    int wait()
    {
#ifdef _WIN32
        WaitForSingleObject(process_, INFINITE);
        DWORD status = 1;
        GetExitCodeProcess(process_, &status);
        CloseHandle(process_);
        return static_cast<int>(status);
#else
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
#endif
    }

private:
#ifdef _WIN32
    HANDLE process_ = nullptr;
#else
    pid_t pid_ = 0;
#endif
};

using ConcurrentWrites = VerseFolder;

TEST_F(ConcurrentWrites, TwoProgramsAppendingAtOnceLeaveEveryRecordWhole)
{
#ifdef _WIN32
    // The race on Windows is between finding the end and writing there: many short records.
    const std::string size = "40";
    const int count = 3000;
#else
    // The race on Linux is between the writes of one long record.
    const std::string size = "10000";
    const int count = 1000;
#endif
    writebytes(file, "\"first\"\r\n");
    Writer one({"appendmany", file.string(), std::to_string(count), size, "one"});
    Writer two({"appendmany", file.string(), std::to_string(count), size, "two"});
    EXPECT_EQ(one.wait(), 0);
    EXPECT_EQ(two.wait(), 0);

    ASSERT_FALSE(verses.open());
    ASSERT_EQ(verses.readnext(), "first");
    std::map<std::string, int> next{{"one", 0}, {"two", 0}};
    int whole = 0;
    while (!verses.atend()) {
        const std::string text = verses.readnext();
        const std::string tag = text.substr(0, text.find(':'));
        // Each writer's records stand whole, in the order it wrote them.
        const std::string expected = numberedverse(tag, next[tag], std::stoul(size));
        if (text == expected) {
            ++next[tag];
            ++whole;
        }
    }
    EXPECT_EQ(whole, 2 * count);
    EXPECT_EQ(next["one"], count);
    EXPECT_EQ(next["two"], count);
}

// Two Orlindes started at once in a folder without a verse file both build it.
TEST_F(ConcurrentWrites, TwoProgramsBuildingAtOnceBothSucceedAndLeaveOneWholeFile)
{
#ifdef _WIN32
    const int rounds = 10; // starting a program under wine takes a while
#else
    const int rounds = 100;
#endif
    const std::string defaults = readbytes(fs::path(ORLINDE_TEST_DATA) / "default_prayerv.txt");
    for (int round = 0; round < rounds; ++round) {
        fs::remove(file);
        Writer one({"build", file.string()});
        Writer two({"build", file.string()});
        ASSERT_EQ(one.wait(), 0) << "round " << round;
        ASSERT_EQ(two.wait(), 0) << "round " << round;
        ASSERT_EQ(readbytes(file), defaults) << "round " << round;
        ASSERT_EQ(names(), std::vector<std::string>{"prayerv.txt"}) << "round " << round;
    }
}

} // namespace
