#include "form2_core.h"

#include "form1_core.h"
#include "verse_source.h"

Form2Core::Form2Core(orlinde::VerseSource& verses, Form1Core& form1, Desktop desktop)
    : verses_(verses), form1_(form1), desktop_(std::move(desktop))
{
}

void Form2Core::addverse(const std::string& text, const std::function<void()>& clearbox)
{
    desktop_.run([&] {
        verses_.close();
        bool added = true;
        try {
            verses_.append(text);
            clearbox();
        } catch (const orlinde::VerseFileError& e) {
            // The file is as it was and the verse is still in the box: the user can try again.
            added = false;
            desktop_.showmessage(std::string("The verse was not added.\n") + e.what());
        }
        verses_.openorthrow();
        if (added)
            form1_.showverse();
    });
}
