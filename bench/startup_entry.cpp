// The program's start-up and nothing more: the program itself, ending once the main window is on
// screen. Start it in a folder that holds a verse file.

#include "program.h"
#include "quit_when_exposed.h"

int main(int argc, char* argv[])
{
    return runprogram(argc, argv, [](Form1& mainwindow) { new QuitWhenExposed(mainwindow); });
}
