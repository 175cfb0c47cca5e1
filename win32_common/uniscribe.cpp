/*
 * Loads usp10.dll, searching the system folder only, the first time uniscribe() is called. It
 * hands out the library's functions only when every one of them was found.
 */
#include "uniscribe.h"

#include "scoped_handles.h"
#include "system_function.h"

namespace win32 {

namespace {

class Library
{
public:
    Library() : library_(LoadLibraryExW(L"usp10.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
        const HMODULE library = library_.get();
        // The && chain stops at the first missing function; complete_ then stays false and
        // functions() gives nullptr, so callers get either every function or none.
        complete_ =
            library && findfunction(library, "ScriptItemize", functions_.ScriptItemize) &&
            findfunction(library, "ScriptBreak", functions_.ScriptBreak) &&
            findfunction(library, "ScriptShape", functions_.ScriptShape) &&
            findfunction(library, "ScriptPlace", functions_.ScriptPlace) &&
            findfunction(library, "ScriptGetLogicalWidths", functions_.ScriptGetLogicalWidths) &&
            findfunction(library, "ScriptLayout", functions_.ScriptLayout) &&
            findfunction(library, "ScriptTextOut", functions_.ScriptTextOut) &&
            findfunction(library, "ScriptFreeCache", functions_.ScriptFreeCache) &&
            findfunction(library, "ScriptGetFontProperties", functions_.ScriptGetFontProperties) &&
            findfunction(library, "ScriptGetProperties", functions_.ScriptGetProperties);
    }

    const Uniscribe* functions() const { return complete_ ? &functions_ : nullptr; }

private:
    ScopedModule library_;
    Uniscribe functions_{};
    bool complete_ = false;
};

} // namespace

const Uniscribe* uniscribe()
{
    // Kept to the program's end, so the library stays loaded while its function pointers are in
    // use.
    static const Library library;
    return library.functions();
}

} // namespace win32
