#include "form2_core.h"

#include "form1_core.h"
#include "verse_source.h"

#include <stdexcept>

Form2Core::Form2Core(orlinde::VerseSource& verses, Form1Core& form1, Desktop desktop)
    : verses_(verses), form1_(form1), desktop_(std::move(desktop))
{
}

void Form2Core::addverse(const std::string& text, const std::function<void()>& clearbox)
{
    desktop_.run([&] {
        verses_.close();
        try {
            verses_.append(text);
        } catch (const orlinde::VerseFileError& e) {
            const std::string notadded = std::string("The verse was not added.\n") + e.what();
            // A file that cannot be read again ends the program: one message says both.
            try {
                verses_.openorthrow();
            } catch (const std::exception& reopen) {
                throw std::runtime_error(notadded + "\n" + reopen.what());
            }
            // The file is as it was and the verse is still in the box: the user can try again.
            desktop_.showmessage(notadded);
            return;
        }
        clearbox();
        verses_.openorthrow();
        form1_.showverse();
    });
}
