#pragma once

#include "desktop.h"

#include <functional>
#include <string>

class Form1Core;

namespace orlinde {
class VerseSource;
}

// What the add-verse window does beyond drawing and input, shared by every front-end: Add.
class Form2Core
{
public:
    Form2Core(orlinde::VerseSource& verses, Form1Core& form1, Desktop desktop);

    // Appends `text` as one record, starts the cycle again and shows its first verse on the main
    // window. `clearbox` empties the text box once the verse is in the file. When the verse cannot
    // be written the user is told why, the file is as it was, the text stays in the box and the
    // cycle goes on where it was. A file that cannot be read again afterwards ends nothing.
    void addverse(const std::string& text, const std::function<void()>& clearbox);

private:
    orlinde::VerseSource& verses_;
    Form1Core& form1_;
    const Desktop desktop_;
};
