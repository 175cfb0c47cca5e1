#pragma once

// A program a test starts as a process of its own, its arguments passed one by one, never through
// a shell. Its process number stays taken until it is let go: on Linux until it is waited for, on
// Windows until its handle is closed.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "windows_text.h"

#include <windows.h>

#include <cwchar>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <csignal>
#endif

// Names and values added to the environment a program starts with.
using Settings = std::vector<std::pair<std::string, std::string>>;

// What a child process runs, and how. Its standard output and error, when given, are files made
// anew; otherwise they are this process's.
struct Starting
{
    std::filesystem::path program{}; // found on the PATH when it names no folder
    std::vector<std::string> arguments{};
    Settings settings{}; // added to this process's environment
    std::filesystem::path errors{};
    std::filesystem::path output{};
#ifdef _WIN32
    bool suspended = false; // never let run: it only has to be there
#endif
};

#ifdef _WIN32

namespace starting {

struct CloseHandleOf
{
    void operator()(HANDLE handle) const
    {
        if (handle && handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};
using Handle = std::unique_ptr<void, CloseHandleOf>;

// `path` made anew, open for writing by a child process; none for no path.
inline Handle inheritedfile(const std::filesystem::path& path)
{
    if (path.empty())
        return Handle(nullptr);
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    return Handle(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                              CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
}

// This process's environment with `settings` in it, as CreateProcessW takes one.
inline std::wstring environmentwith(const Settings& settings)
{
    using orlinde::widen;
    std::wstring block;
    const std::unique_ptr<wchar_t, decltype(&FreeEnvironmentStringsW)> strings(
        GetEnvironmentStringsW(), &FreeEnvironmentStringsW);
    for (const wchar_t* entry = strings.get(); *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        if (std::none_of(settings.begin(), settings.end(),
                         [&](const auto& s) { return text.starts_with(widen(s.first + "=")); }))
            block.append(text) += L'\0';
    }
    for (const auto& [name, value] : settings)
        block.append(widen(name + "=" + value)) += L'\0';
    return block += L'\0';
}

// The program and each argument quoted, as CreateProcessW takes them.
inline std::wstring commandline(const Starting& start)
{
    std::wstring command = L"\"" + start.program.wstring() + L"\"";
    for (const std::string& argument : start.arguments) {
        // As the C runtime splits a command line: backslashes count only before a quote, where
        // each stands doubled, and a quote of the argument's own has one before it.
        command += L" \"";
        std::size_t backslashes = 0;
        for (const wchar_t c : orlinde::widen(argument)) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            command.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            command += c;
        }
        command.append(backslashes * 2, L'\\') += L'"';
    }
    return command;
}

// How long a program that the system fails to start is tried again, and how often.
inline constexpr std::chrono::seconds startingtime{10};
inline constexpr DWORD startingpause = 100; // milliseconds

// The exit status of a process ended by the test: what a shell reports for one ended by SIGKILL.
inline constexpr UINT endedstatus = 137;

} // namespace starting

#else

namespace starting {

class SpawnActions
{
public:
    SpawnActions() { posix_spawn_file_actions_init(&actions_); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* get() { return &actions_; }

private:
    posix_spawn_file_actions_t actions_;
};

// This process's environment with `settings` in it.
inline std::vector<std::string> environmentwith(const Settings& settings)
{
    std::vector<std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        const std::string_view text(*entry);
        if (std::none_of(settings.begin(), settings.end(),
                         [&](const auto& s) { return text.starts_with(s.first + "="); }))
            environment.emplace_back(text);
    }
    for (const auto& [name, value] : settings)
        environment.push_back(name + "=" + value);
    return environment;
}

// `words` as exec takes them, ended by a null pointer; they must outlive it.
inline std::vector<char*> nullended(std::vector<std::string>& words)
{
    std::vector<char*> pointers;
    for (std::string& word : words)
        pointers.push_back(word.data());
    pointers.push_back(nullptr);
    return pointers;
}

} // namespace starting

#endif

class ChildProcess
{
public:
    // Starts it; a program that cannot be started fails the test.
    explicit ChildProcess(const Starting& start);
    ~ChildProcess() { letgo(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    unsigned long id() const { return id_; }

    // Waits for it to end, and frees its number. Its exit status as a shell reports it, 128 and the
    // signal for one ended by a signal; -1 for one that never started or was let go.
    int wait();

    // Ends it, and keeps its number taken until letgo.
    void end();

    // Ends it, and frees its number.
    void letgo();

private:
#ifdef _WIN32
    starting::Handle process_;
#else
    pid_t pid_ = 0;
#endif
    unsigned long id_ = 0;
};

#ifdef _WIN32

inline ChildProcess::ChildProcess(const Starting& start)
{
    std::wstring command = starting::commandline(start);
    const starting::Handle out = starting::inheritedfile(start.output);
    const starting::Handle err = starting::inheritedfile(start.errors);
    // Handles are inherited only where the child is given files of its own to write to.
    const bool redirected = out || err;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (redirected) {
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdOutput = out ? out.get() : GetStdHandle(STD_OUTPUT_HANDLE);
        startup.hStdError = err ? err.get() : GetStdHandle(STD_ERROR_HANDLE);
    }
    std::wstring environment = starting::environmentwith(start.settings);
    const DWORD flags = CREATE_UNICODE_ENVIRONMENT | (start.suspended ? CREATE_SUSPENDED : 0);
    PROCESS_INFORMATION started{};
    // Wine, busy starting other programs, now and then fails to start one with an internal
    // error; that is tried again for a while.
    const auto deadline = std::chrono::steady_clock::now() + starting::startingtime;
    while (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, redirected, flags,
                           environment.data(), nullptr, &startup, &started)) {
        const DWORD error = GetLastError();
        if (error != ERROR_INTERNAL_ERROR || std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "cannot start " << start.program << ": " << error;
            return;
        }
        Sleep(starting::startingpause);
    }
    const starting::Handle thread(started.hThread);
    process_.reset(started.hProcess);
    id_ = started.dwProcessId;
}

inline int ChildProcess::wait()
{
    if (!process_)
        return -1;
    WaitForSingleObject(process_.get(), INFINITE);
    DWORD status = 0;
    const bool known = GetExitCodeProcess(process_.get(), &status);
    process_.reset();
    return known ? static_cast<int>(status) : -1;
}

inline void ChildProcess::end()
{
    if (process_ && TerminateProcess(process_.get(), starting::endedstatus))
        WaitForSingleObject(process_.get(), INFINITE);
}

inline void ChildProcess::letgo()
{
    end();
    process_.reset();
}

#else

inline ChildProcess::ChildProcess(const Starting& start)
{
    std::vector<std::string> environment = starting::environmentwith(start.settings);
    std::vector<std::string> words{start.program.string()};
    words.insert(words.end(), start.arguments.begin(), start.arguments.end());
    starting::SpawnActions actions;
    constexpr mode_t readable = 0644;
    if (!start.output.empty())
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, start.output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, readable);
    if (!start.errors.empty())
        posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, start.errors.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, readable);
    pid_t pid = 0;
    if (posix_spawnp(&pid, words.front().c_str(), actions.get(), nullptr,
                     starting::nullended(words).data(),
                     starting::nullended(environment).data()) != 0) {
        ADD_FAILURE() << "cannot start " << start.program;
        return;
    }
    pid_ = pid;
    id_ = static_cast<unsigned long>(pid);
}

inline int ChildProcess::wait()
{
    if (pid_ <= 0)
        return -1;
    // Its number is let go whatever the wait answers: a later end must never signal a process
    // that took the number over.
    const pid_t child = std::exchange(pid_, 0);
    int status = 0;
    pid_t waited;
    do
        waited = ::waitpid(child, &status, 0);
    while (waited < 0 && errno == EINTR);
    if (waited < 0)
        return -1;
    constexpr int signalled = 128;
    return WIFEXITED(status) ? WEXITSTATUS(status) : signalled + WTERMSIG(status);
}

inline void ChildProcess::end()
{
    if (pid_ > 0)
        ::kill(pid_, SIGKILL);
}

inline void ChildProcess::letgo()
{
    end();
    wait();
}

#endif
