// Linked into verse_writer_stepped.exe, the writer add_steps_test runs on Windows: at start-up it
// points the writer's own import-address-table entries for the kernel32 calls the verse store
// makes at hooks that count them and, at those ORLINDE_STEP_FAULTS names, end the writer, make a
// call fail, make the write stop short, or let another program change the verse file just before
// it (see step_faults.h). The store itself is built as it always is.

#include "import_slot.h"
#include "step_faults.h"

#include <windows.h>

#include <type_traits>

namespace {

using stepfaults::Action;
using stepfaults::steps;

// Counts the call; ends the writer at a planted kill; true when it is to fail.
bool failsnow(const char* call)
{
    const Action action = steps().next(call);
    if (action == Action::kill)
        TerminateProcess(GetCurrentProcess(), stepfaults::killedstatus);
    if (action != Action::fail)
        return false;
    SetLastError(ERROR_IO_DEVICE);
    return true;
}

// A hook for a call, which fails the way the system's own failure of it reads: no handle, or FALSE.
template <const char* name, typename Function> struct Hook;

template <const char* name, typename Result, typename... Arguments>
struct Hook<name, Result(Arguments...)>
{
    static constexpr const char* callname = name;
    static inline Result (*real)(Arguments...) = nullptr;

    static Result run(Arguments... arguments)
    {
        if (!failsnow(name))
            return real(arguments...);
        if constexpr (std::is_pointer_v<Result>)
            return INVALID_HANDLE_VALUE;
        else
            return Result{};
    }
};

constexpr char createfile[] = "CreateFileW";
constexpr char reopenfile[] = "ReOpenFile";
constexpr char getinformation[] = "GetFileInformationByHandle";
constexpr char getinformationex[] = "GetFileInformationByHandleEx";
constexpr char gettype[] = "GetFileType";
constexpr char getsize[] = "GetFileSizeEx";
constexpr char lockfile[] = "LockFileEx";
constexpr char readfile[] = "ReadFile";
constexpr char setpointer[] = "SetFilePointerEx";
constexpr char flushbuffers[] = "FlushFileBuffers";
constexpr char setinformation[] = "SetFileInformationByHandle";
constexpr char closehandle[] = "CloseHandle";

using CreateFileHook = Hook<createfile, decltype(CreateFileW)>;
using ReOpenFileHook = Hook<reopenfile, decltype(ReOpenFile)>;
using GetInformationHook = Hook<getinformation, decltype(GetFileInformationByHandle)>;
using GetInformationExHook = Hook<getinformationex, decltype(GetFileInformationByHandleEx)>;
using GetTypeHook = Hook<gettype, decltype(GetFileType)>;
using GetSizeHook = Hook<getsize, decltype(GetFileSizeEx)>;
using LockFileHook = Hook<lockfile, decltype(LockFileEx)>;
using ReadFileHook = Hook<readfile, decltype(ReadFile)>;
using SetPointerHook = Hook<setpointer, decltype(SetFilePointerEx)>;
using FlushBuffersHook = Hook<flushbuffers, decltype(FlushFileBuffers)>;
using SetInformationHook = Hook<setinformation, decltype(SetFileInformationByHandle)>;
using CloseHandleHook = Hook<closehandle, decltype(CloseHandle)>;

decltype(&WriteFile) realwritefile = nullptr;

// The write can also stop short, as on a full disk: it says how far it got, and no more.
BOOL WINAPI writefile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped)
{
    const Action action = steps().next("WriteFile");
    if (action == Action::kill)
        TerminateProcess(GetCurrentProcess(), stepfaults::killedstatus);
    if (action == Action::fail) {
        if (written)
            *written = 0;
        SetLastError(ERROR_DISK_FULL);
        return FALSE;
    }
    DWORD part = size;
    if (action == Action::nothing)
        part = 0;
    else if (action == Action::half)
        part = size / 2;
    else if (action == Action::allbutone && size > 0)
        part = size - 1;
    return realwritefile(file, buffer, part, written, overlapped);
}

// An import to point at its hook, and what to do with the real call it replaces.
struct Entry
{
    const char* name;
    ULONG_PTR hook;
    void (*keepreal)(ULONG_PTR real);
};

template <typename HookType> Entry entryfor()
{
    return {HookType::callname, reinterpret_cast<ULONG_PTR>(&HookType::run), [](ULONG_PTR real) {
                HookType::real = reinterpret_cast<decltype(HookType::real)>(real);
            }};
}

// Points the writer's own imports of the calls above at their hooks, keeping the real ones.
void hookimports()
{
    const Entry entries[] = {
        entryfor<CreateFileHook>(),
        entryfor<ReOpenFileHook>(),
        entryfor<GetInformationHook>(),
        entryfor<GetInformationExHook>(),
        entryfor<GetTypeHook>(),
        entryfor<GetSizeHook>(),
        entryfor<LockFileHook>(),
        entryfor<ReadFileHook>(),
        entryfor<SetPointerHook>(),
        entryfor<FlushBuffersHook>(),
        entryfor<SetInformationHook>(),
        entryfor<CloseHandleHook>(),
        {"WriteFile", reinterpret_cast<ULONG_PTR>(&writefile),
         [](ULONG_PTR real) { realwritefile = reinterpret_cast<decltype(realwritefile)>(real); }},
    };
    for (const Entry& entry : entries)
        if (ULONG_PTR* const slot = importslot("kernel32.dll", entry.name))
            entry.keepreal(replaceimport(slot, entry.hook));
}

// Before main, so the writer's first call is already counted.
struct Hooked
{
    Hooked() { hookimports(); }
} const hooked;

} // namespace
