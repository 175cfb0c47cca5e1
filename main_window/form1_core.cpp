#include "form1_core.h"

#include "verse_source.h"

std::string showable(std::string_view verse)
{
    return orlinde::withlineends(verse, desktoplineend);
}

Form1Core::Form1Core(orlinde::VerseSource& verses, Desktop desktop,
                     std::function<void(const std::string&)> setverse)
    : verses_(verses), desktop_(std::move(desktop)), setverse_(std::move(setverse))
{
}

void Form1Core::load()
{
    if (const std::error_code error = verses_.open()) {
        if (error != std::errc::no_such_file_or_directory)
            throw orlinde::VerseFileError("open", verses_.file(), error);
        desktop_.showmessage(std::string(buildingmessage));
        // A file put in place while the message waited is kept and read like any other.
        verses_.builddefaults();
        verses_.openorthrow();
    }
    shownextverse();
}

void Form1Core::showverse()
{
    desktop_.run([this] { shownextverse(); });
}

void Form1Core::shownextverse()
{
    if (const orlinde::VerseOutcome verse = verses_.nextverse())
        setverse_(showable(*verse));
    else
        desktop_.showmessage(std::string(notfoundmessage));
}

void Form1Core::editverses()
{
    desktop_.run([this] {
        // The editor may rewrite, replace or create the file: let go of it while it starts.
        verses_.close();
        desktop_.starteditor(verses_.file());
        // A file that is not there yet is no failure: the editor may be about to save it, and
        // the next request starts again from whatever is there then.
        static_cast<void>(verses_.open());
    });
}
