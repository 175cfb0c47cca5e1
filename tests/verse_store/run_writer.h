#pragma once

// Runs verse_writer, or a build of it with a seam of its own, as a program of its own, with
// settings added to its environment: how it ended, and what it said on standard error.

#include "utf8_path.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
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
#endif

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Finished
{
    int status = -1; // as a shell reports it: 128 and the signal for one ended by a signal
    std::string said;
};

// A program built beside this test; on Windows `name` is without its ".exe".
inline std::filesystem::path besideself(const std::string& name)
{
#ifdef _WIN32
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return std::filesystem::path(self).parent_path() / (name + ".exe");
#else
    return std::filesystem::canonical("/proc/self/exe").parent_path() / name;
#endif
}

#ifdef _WIN32

namespace runwriting {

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

// How long a program that the system fails to start is tried again, and how often.
inline constexpr std::chrono::seconds startingtime{10};
inline constexpr DWORD startingpause = 100; // milliseconds

} // namespace runwriting

// Runs `program` (found on the PATH when it names no folder) with `arguments` and `settings` added
// to this process's environment, its standard error written to `errors` and its standard output,
// when given, to `output`.
inline Finished runwriter(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Settings& settings,
                          const std::filesystem::path& errors,
                          const std::filesystem::path& output = {})
{
    std::wstring command = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments)
        command += L" \"" + orlinde::widen(argument) + L"\"";
    const runwriting::Handle out = runwriting::inheritedfile(output);
    const runwriting::Handle err = runwriting::inheritedfile(errors);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out ? out.get() : GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = err.get();
    std::wstring environment = runwriting::environmentwith(settings);
    PROCESS_INFORMATION started{};
    Finished finished;
    // Wine, busy starting other programs, now and then fails to start one with an internal
    // error; that is tried again for a while.
    const auto deadline = std::chrono::steady_clock::now() + runwriting::startingtime;
    while (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                           CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup,
                           &started)) {
        if (GetLastError() != ERROR_INTERNAL_ERROR || std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
            return finished;
        }
        Sleep(runwriting::startingpause);
    }
    const runwriting::Handle process(started.hProcess);
    const runwriting::Handle thread(started.hThread);
    WaitForSingleObject(process.get(), INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.get(), &status);
    finished.status = static_cast<int>(status);
    finished.said = readbytes(errors);
    return finished;
}

#else

namespace runwriting {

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

} // namespace runwriting

// Runs `program` (found on the PATH when it names no folder) with `arguments` and `settings` added
// to this process's environment, its standard error written to `errors` and its standard output,
// when given, to `output`.
inline Finished runwriter(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Settings& settings,
                          const std::filesystem::path& errors,
                          const std::filesystem::path& output = {})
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
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    std::string name = program.string();
    std::vector<std::string> words = arguments;
    std::vector<char*> argv{name.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    runwriting::SpawnActions actions;
    constexpr mode_t readable = 0644;
    if (!output.empty())
        posix_spawn_file_actions_addopen(actions.get(), STDOUT_FILENO, output.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, readable);
    posix_spawn_file_actions_addopen(actions.get(), STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, readable);
    pid_t pid = 0;
    Finished finished;
    if (posix_spawnp(&pid, name.c_str(), actions.get(), nullptr, argv.data(), envp.data()) != 0) {
        ADD_FAILURE() << "cannot start " << program;
        return finished;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // As a shell reports a process ended by a signal.
    constexpr int signalled = 128;
    finished.status = WIFEXITED(status) ? WEXITSTATUS(status) : signalled + WTERMSIG(status);
    finished.said = readbytes(errors);
    return finished;
}

#endif
