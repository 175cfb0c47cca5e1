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
        // The reading position stays until the verse is in, so a failed Add leaves the cycle
        // where it was.
        try {
            verses_.append(text, desktop_.waitpainting);
        } catch (const orlinde::VerseFileError& e) {
            // The file is as it was and the verse is still in the box: the user can try again.
            desktop_.showmessage(std::string("The verse was not added.\n") + e.what());
            return;
        }
        verses_.close();
        clearbox();
        // A file that cannot be read again is no failure: the next request reads the file as it
        // then stands.
        static_cast<void>(verses_.open());
        form1_.showverse();
    });
}
