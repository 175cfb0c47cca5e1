#pragma once

// Runs verse_writer, or a build of it with a seam of its own, as a program of its own, with
// settings added to its environment: how it ended, and what it said on standard error.

#include "utf8_path.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include "windows_text.h"

#include <windows.h>

#include <memory>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Finished
{
    int status = -1;
    std::string said;
};

// A program built beside this test.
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

inline Finished runwriter(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Settings& settings,
                          const std::filesystem::path& errors)
{
    using orlinde::widen;
    std::wstring command = L"\"" + program.wstring() + L"\"";
    for (const std::string& argument : arguments)
        command += L" \"" + widen(argument) + L"\"";
    std::wstring environment;
    const std::unique_ptr<wchar_t, decltype(&FreeEnvironmentStringsW)> strings(
        GetEnvironmentStringsW(), &FreeEnvironmentStringsW);
    for (const wchar_t* entry = strings.get(); *entry; entry += std::wcslen(entry) + 1) {
        const std::wstring_view text(entry);
        if (std::none_of(settings.begin(), settings.end(),
                         [&](const auto& s) { return text.starts_with(widen(s.first + "=")); }))
            environment.append(text) += L'\0';
    }
    for (const auto& [name, value] : settings)
        environment.append(widen(name + "=" + value)) += L'\0';
    environment += L'\0';

    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    inherited.bInheritHandle = TRUE;
    const HANDLE error = CreateFileW(errors.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdError = error;
    PROCESS_INFORMATION started{};
    const bool ran =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                       environment.data(), nullptr, &startup, &started);
    CloseHandle(error);
    Finished finished;
    if (!ran) {
        ADD_FAILURE() << "cannot start " << program << ": " << GetLastError();
        return finished;
    }
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(started.hProcess, &status);
    CloseHandle(started.hProcess);
    CloseHandle(started.hThread);
    finished.status = static_cast<int>(status);
    finished.said = readbytes(errors);
    return finished;
}

#else

inline Finished runwriter(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Settings& settings,
                          const std::filesystem::path& errors)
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

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    constexpr mode_t readable = 0644;
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, readable);
    pid_t pid = 0;
    const int started =
        posix_spawn(&pid, name.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Finished finished;
    if (started != 0) {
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
