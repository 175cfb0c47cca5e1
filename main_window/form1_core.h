#pragma once

#include "desktop.h"

#include <functional>
#include <string>
#include <string_view>

namespace orlinde {
class VerseSource;
}

// The main window's messages, the same in every front-end.
inline constexpr std::string_view buildingmessage = "prayer verses not found!  Building...";
inline constexpr std::string_view notfoundmessage = "prayer verses not found!";

// The desktop's own line end, which a verse is shown and copied with, whatever the file holds.
#ifdef _WIN32
inline constexpr std::string_view desktoplineend = "\r\n";
#else
inline constexpr std::string_view desktoplineend = "\n";
#endif

// `verse` as the windows show and copy it: every line break (CR LF, CR or LF) as the desktop's
// own, every character readable, a NUL as U+FFFD.
std::string showable(std::string_view verse);

// What the main window does beyond drawing and input, shared by every front-end: the start-up,
// the next verse and Edit Verses. The window shows a verse when told to through `setverse`.
class Form1Core
{
public:
    // `setverse` puts a verse's text into the verse label.
    Form1Core(orlinde::VerseSource& verses, Desktop desktop,
              std::function<void(const std::string& verse)> setverse);

    // The program's start-up, run before the window is first shown: opens the verse file,
    // building the default one when there is none, and shows the first verse. Throws
    // orlinde::VerseFileError when the file is there but cannot be read, or cannot be built:
    // a file we could not read is never replaced.
    void load();

    // Shows the next verse, or says that there is none.
    void showverse();

    // Lets go of the verse file and starts the editor on it. Whatever the editor does to the file,
    // the program goes on: the next verse is the first of the file as it then stands.
    void editverses();

private:
    void shownextverse();

    orlinde::VerseSource& verses_;
    const Desktop desktop_;
    const std::function<void(const std::string&)> setverse_;
};
