#pragma once

// What add_steps_test plants in verse_writer's calls into the system, read from the environment
// by the Linux shim (step_shim.cpp) and by the Windows hooks (step_hooks_windows.cpp) alike:
//   ORLINDE_STEP_FAULTS  CALL:N:ACTION[,CALL:N:ACTION...]   ACTION at the Nth call of CALL
//   ORLINDE_STEP_LOG     a file the name of every call is added to, one a line
//   ORLINDE_STEP_FIRED   a file every fault that fired is added to, one a line
//   ORLINDE_STEP_FILE    the verse file another program changes, and
//   ORLINDE_STEP_BYTES   the file with the bytes it writes there
// Calls are named as the seam names them: the C library's functions on Linux, kernel32's on
// Windows.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace stepfaults {

inline constexpr const char* faultsvariable = "ORLINDE_STEP_FAULTS";
inline constexpr const char* logvariable = "ORLINDE_STEP_LOG";
inline constexpr const char* firedvariable = "ORLINDE_STEP_FIRED";
inline constexpr const char* filevariable = "ORLINDE_STEP_FILE";
inline constexpr const char* bytesvariable = "ORLINDE_STEP_BYTES";

// Added to a fault that fired when another program could not do what it was to do.
inline constexpr std::string_view couldnot = "could not";

// The exit status of a writer ended by a kill planted on Windows: what a shell reports for one
// ended by SIGKILL.
inline constexpr unsigned killedstatus = 137;

enum class Action {
    none,
    kill,      // the writer ends there, as in a crash or a power cut
    fail,      // the call fails, as on a failing disk
    nothing,   // a write writes nothing, as on a full disk
    half,      // a write stops after half of its bytes
    allbutone, // a write stops one byte short
    // Another program, which takes no lock, changes the verse file just before the call:
    appendline,  // adds its bytes at the end
    saveshorter, // saves its bytes in place, as an editor does
    replace,     // puts a new file with its bytes at the name
};

inline constexpr std::pair<std::string_view, Action> actionnames[] = {
    {"kill", Action::kill},
    {"fail", Action::fail},
    {"nothing", Action::nothing},
    {"half", Action::half},
    {"allbutone", Action::allbutone},
    {"appendline", Action::appendline},
    {"saveshorter", Action::saveshorter},
    {"replace", Action::replace},
};

inline std::string_view nameof(Action action)
{
    for (const auto& [name, named] : actionnames)
        if (named == action)
            return name;
    return {};
}

struct Fault
{
    std::string call;
    long at = 0;
    Action action = Action::none;
    std::string text; // as it was given
};

inline std::vector<Fault> parse(std::string_view list)
{
    std::vector<Fault> faults;
    while (!list.empty()) {
        const std::string_view text = list.substr(0, list.find(','));
        list.remove_prefix(std::min(list.size(), text.size() + 1));
        const std::size_t first = text.find(':');
        const std::size_t second = text.rfind(':');
        if (first == std::string_view::npos || second == first)
            continue;
        Fault fault{.call = std::string(text.substr(0, first)),
                    .at = std::atol(std::string(text.substr(first + 1)).c_str()),
                    .text = std::string(text)};
        for (const auto& [name, action] : actionnames)
            if (text.substr(second + 1) == name)
                fault.action = action;
        faults.push_back(fault);
    }
    return faults;
}

struct FileCloser
{
    void operator()(FILE* file) const { std::fclose(file); }
};
using ScopedFile = std::unique_ptr<FILE, FileCloser>;

inline std::string readall(const char* path)
{
    std::string bytes;
    if (const ScopedFile file{path ? std::fopen(path, "rb") : nullptr}) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, file.get())) > 0)
            bytes.append(buffer, count);
    }
    return bytes;
}

inline bool writeall(const std::string& path, const char* mode, std::string_view bytes)
{
    ScopedFile file{std::fopen(path.c_str(), mode)};
    if (!file)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size();
    return std::fclose(file.release()) == 0 && written;
}

inline void addline(const char* variable, std::string_view line)
{
    if (const char* path = std::getenv(variable))
        writeall(path, "ab", std::string(line) + '\n');
}

#ifdef _WIN32
// How long a move made by a program of the system's own may take, in milliseconds.
inline constexpr ULONGLONG movepatience = 10'000;

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using ScopedHandle = std::unique_ptr<void, HandleCloser>;

// Puts `from` at the name `to`, over the file there. Windows lets another program do that to a
// file that is open, when it is shared for deleting, as the Add's is; wine refuses while anyone
// holds the file open. Under wine the system's own mv does it instead, as Windows would.
inline bool replacewith(const std::string& from, const std::string& to)
{
    if (MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    using UnixName = char*(CDECL*)(const WCHAR*);
    const auto unixname = reinterpret_cast<UnixName>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!unixname)
        return false;
    std::string command = "/bin/mv -f";
    for (const std::string& path : {from, to}) {
        const std::wstring wide(path.begin(), path.end());
        char* name = unixname(wide.c_str());
        if (!name)
            return false;
        command += " \"" + std::string(name) + "\"";
        HeapFree(GetProcessHeap(), 0, name);
    }
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return false;
    const ScopedHandle process(started.hProcess);
    const ScopedHandle thread(started.hThread);
    // Wine gives no handle to wait on for a program of the system's own: the move is done when
    // the name it moves from is gone.
    const ULONGLONG deadline = GetTickCount64() + movepatience;
    while (GetFileAttributesA(from.c_str()) != INVALID_FILE_ATTRIBUTES) {
        if (GetTickCount64() >= deadline)
            return false;
        Sleep(1);
    }
    return true;
}
#else
inline bool replacewith(const std::string& from, const std::string& to)
{
    return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

// What another program does to the verse file: false when it could not. Through the C library's
// stdio, whose own calls into the system neither the shim nor the hooks see.
inline bool actasanotherprogram(Action action)
{
    const char* file = std::getenv(filevariable);
    if (!file)
        return false;
    const std::string bytes = readall(std::getenv(bytesvariable));
    if (action == Action::appendline)
        return writeall(file, "ab", bytes);
    if (action == Action::saveshorter)
        return writeall(file, "wb", bytes);
    const std::string other = std::string(file) + ".other";
    return writeall(other, "wb", bytes) && replacewith(other, file);
}

// The faults planted, and the calls counted so far.
class Steps
{
public:
    Steps()
    {
        if (const char* list = std::getenv(faultsvariable))
            faults_ = parse(list);
    }

    // Counts a call to `call`, and says what to do at it. Another program's change is made here,
    // before the call, which then runs as it would or as the next fault planted there says.
    Action next(const std::string& call)
    {
        addline(logvariable, call);
        const long at = ++calls_[call];
        Action action = Action::none;
        for (const Fault& fault : faults_) {
            if (fault.call != call || fault.at != at)
                continue;
            if (fault.action == Action::appendline || fault.action == Action::saveshorter ||
                fault.action == Action::replace) {
                const bool acted = actasanotherprogram(fault.action);
                addline(firedvariable, fault.text + (acted ? "" : " " + std::string(couldnot)));
            } else if (action == Action::none) {
                addline(firedvariable, fault.text);
                action = fault.action;
            }
        }
        return action;
    }

private:
    std::vector<Fault> faults_;
    std::map<std::string, long> calls_;
};

// The calls of this process counted so far, by the seam that stands in for them.
inline Steps& steps()
{
    static Steps counted;
    return counted;
}

} // namespace stepfaults
