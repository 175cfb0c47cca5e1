// Linked into verse_writer_refusing.exe, the writer lacking_file_systems_test runs on Windows: at
// start-up it points the writer's own imports of the kernel32 calls below at hooks that answer as
// a file system, or a network redirector, without locks, second names or moves does, and lets
// another program take the verse file's name when the test says (see refusals.h). The store
// itself is built as it always is.

#include "import_slot.h"
#include "refusals.h"
#include "step_faults.h"
#include "windows_text.h"

#include <windows.h>

#include <string>

namespace {

// Whether `what` is to fail now; the last error is set when it is.
bool refuses(const std::string& what)
{
    const std::optional<int> error = refusals::refusal(what);
    if (error)
        SetLastError(static_cast<DWORD>(*error));
    return error.has_value();
}

// The verse file the writer made at its name, while it holds it open.
HANDLE madeatname = INVALID_HANDLE_VALUE;

bool isversefile(const wchar_t* path)
{
    const char* file = refusals::versefile();
    return file && path && orlinde::widen(file) == path;
}

// Another program puts a file of its own at the verse file's name.
void takename()
{
    const std::string file = refusals::versefile();
    const std::string other = file + ".other";
    if (refusals::writeother(other))
        stepfaults::replacewith(other, file);
}

decltype(&CreateFileW) realcreatefile = nullptr;
decltype(&LockFileEx) reallockfile = nullptr;
decltype(&CreateHardLinkW) realcreatehardlink = nullptr;
decltype(&MoveFileExW) realmovefile = nullptr;
decltype(&WriteFile) realwritefile = nullptr;
decltype(&FlushFileBuffers) realflushbuffers = nullptr;
decltype(&CloseHandle) realclosehandle = nullptr;

HANDLE WINAPI createfile(LPCWSTR path, DWORD access, DWORD sharing, LPSECURITY_ATTRIBUTES security,
                         DWORD disposition, DWORD flags, HANDLE model)
{
    const bool making = disposition == CREATE_NEW && isversefile(path);
    if (making && refusals::meddling("appear"))
        refusals::writeother(refusals::versefile());
    const HANDLE file = realcreatefile(path, access, sharing, security, disposition, flags, model);
    if (making && file != INVALID_HANDLE_VALUE)
        madeatname = file;
    return file;
}

BOOL WINAPI lockfile(HANDLE file, DWORD flags, DWORD reserved, DWORD low, DWORD high,
                     LPOVERLAPPED overlapped)
{
    return !refuses("LockFileEx") && reallockfile(file, flags, reserved, low, high, overlapped);
}

BOOL WINAPI createhardlink(LPCWSTR link, LPCWSTR existing, LPSECURITY_ATTRIBUTES security)
{
    return !refuses("CreateHardLinkW") && realcreatehardlink(link, existing, security);
}

BOOL WINAPI movefile(LPCWSTR from, LPCWSTR to, DWORD flags)
{
    return !refuses("MoveFileExW") && realmovefile(from, to, flags);
}

BOOL WINAPI writefile(HANDLE file, LPCVOID buffer, DWORD size, LPDWORD written,
                      LPOVERLAPPED overlapped)
{
    if (file == madeatname && refuses("writeatname")) {
        if (written)
            *written = 0;
        return FALSE;
    }
    return realwritefile(file, buffer, size, written, overlapped);
}

BOOL WINAPI flushbuffers(HANDLE file)
{
    if (file == madeatname && refusals::meddling("takename"))
        takename();
    return !(file == madeatname && refuses("flushatname")) && realflushbuffers(file);
}

BOOL WINAPI closehandle(HANDLE handle)
{
    if (handle == madeatname)
        madeatname = INVALID_HANDLE_VALUE;
    return realclosehandle(handle);
}

template <typename Function> void hook(const char* name, Function hooked, Function& real)
{
    if (ULONG_PTR* const slot = importslot("kernel32.dll", name))
        real = reinterpret_cast<Function>(replaceimport(slot, reinterpret_cast<ULONG_PTR>(hooked)));
}

// Before main, so the writer's first call is already answered so.
struct Hooked
{
    Hooked()
    {
        hook("CreateFileW", &createfile, realcreatefile);
        hook("LockFileEx", &lockfile, reallockfile);
        hook("CreateHardLinkW", &createhardlink, realcreatehardlink);
        hook("MoveFileExW", &movefile, realmovefile);
        hook("WriteFile", &writefile, realwritefile);
        hook("FlushFileBuffers", &flushbuffers, realflushbuffers);
        hook("CloseHandle", &closehandle, realclosehandle);
    }
} const hooked;

} // namespace
