#pragma once

// Runs verse_writer, or a build of it with a seam of its own, as a program of its own, with
// settings added to its environment: how it ended, and what it said on standard error.

#include "child_process.h"
#include "utf8_path.h"
#include "verse_folder.h"

#include <filesystem>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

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

// Runs `program` (found on the PATH when it names no folder) with `arguments` and `settings` added
// to this process's environment, its standard error written to `errors` and its standard output,
// when given, to `output`.
inline Finished runwriter(const std::filesystem::path& program,
                          const std::vector<std::string>& arguments, const Settings& settings,
                          const std::filesystem::path& errors,
                          const std::filesystem::path& output = {})
{
    ChildProcess writer({.program = program,
                         .arguments = arguments,
                         .settings = settings,
                         .errors = errors,
                         .output = output});
    Finished finished;
    finished.status = writer.wait();
    finished.said = readbytes(errors);
    return finished;
}
