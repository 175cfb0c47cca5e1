/*
 * Windows entry point; passes the first show state to runprogram.
 */
#include "program.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    return win32::runprogram(show);
}
