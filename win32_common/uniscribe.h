#pragma once

#include <windows.h>

#include <usp10.h>

// Uniscribe, the system's library that shapes and orders text in every script, loaded the first
// time a text is drawn.
namespace win32 {

struct Uniscribe
{
    decltype(&::ScriptItemize) ScriptItemize;
    decltype(&::ScriptBreak) ScriptBreak;
    decltype(&::ScriptShape) ScriptShape;
    decltype(&::ScriptPlace) ScriptPlace;
    decltype(&::ScriptGetLogicalWidths) ScriptGetLogicalWidths;
    decltype(&::ScriptLayout) ScriptLayout;
    decltype(&::ScriptTextOut) ScriptTextOut;
    decltype(&::ScriptFreeCache) ScriptFreeCache;
    decltype(&::ScriptGetFontProperties) ScriptGetFontProperties;
    decltype(&::ScriptGetProperties) ScriptGetProperties;
};

// The library's functions, loaded from the system's folder only, never from the current folder
// (the verse file's); nullptr when it cannot be loaded.
const Uniscribe* uniscribe();

} // namespace win32
