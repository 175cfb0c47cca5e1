#pragma once

#include "desktop.h"
#include "form1.h"
#include "form2.h"
#include "verse_source.h"

#include <functional>

// The program as its entry builds it: the verse source, both windows and the real desktop.
class Program
{
public:
    Program();

    // The start-up: loads the main window, then shows it. False when it failed, after telling
    // the user why.
    bool start();

    Form1& mainwindow() { return form1_; }
    // Whether a failure was reported since the start: the program's exit status is then 1.
    bool failed() const { return *desktop_.failed; }

private:
    orlinde::VerseSource verses_;
    const Desktop desktop_;
    Form1 form1_;
    Form2 form2_;
};

// The whole program: application, start-up and event loop. `started`, when given, is called
// once the main window is shown, before the event loop runs. Returns the exit status.
int runprogram(int argc, char* argv[], const std::function<void(Form1&)>& started = {});
