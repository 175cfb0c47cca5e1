// The Windows program's start-up and nothing more: the program itself, ending once the main window
// is on screen and painted. Start it in a folder that holds a verse file. It ends there as the
// floor does, leaving its windows to the system: taking them down is no part of start-up.

#include "program.h"
#include "win32/form1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int show)
{
    return win32::runprogram(show, [](win32::Form1& mainwindow) {
        UpdateWindow(mainwindow.handle());
        ExitProcess(0);
    });
}
