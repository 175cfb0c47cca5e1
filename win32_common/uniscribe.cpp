#include "uniscribe.h"

#include "scoped_handles.h"

namespace win32 {

namespace {

template <typename Function> bool find(HMODULE library, const char* name, Function& function)
{
    // GetProcAddress gives every function one type; through void (*)() it converts to its own.
    function =
        reinterpret_cast<Function>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
    return function != nullptr;
}

class Library
{
public:
    Library() : library_(LoadLibraryExW(L"usp10.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
        const HMODULE library = library_.get();
        complete_ = library && find(library, "ScriptItemize", functions_.ScriptItemize) &&
                    find(library, "ScriptBreak", functions_.ScriptBreak) &&
                    find(library, "ScriptShape", functions_.ScriptShape) &&
                    find(library, "ScriptPlace", functions_.ScriptPlace) &&
                    find(library, "ScriptGetLogicalWidths", functions_.ScriptGetLogicalWidths) &&
                    find(library, "ScriptLayout", functions_.ScriptLayout) &&
                    find(library, "ScriptTextOut", functions_.ScriptTextOut) &&
                    find(library, "ScriptFreeCache", functions_.ScriptFreeCache) &&
                    find(library, "ScriptGetFontProperties", functions_.ScriptGetFontProperties) &&
                    find(library, "ScriptGetProperties", functions_.ScriptGetProperties);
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
    static const Library library;
    return library.functions();
}

} // namespace win32
