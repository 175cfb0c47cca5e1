/*
 * Runs the Windows program: one verse source shared by two forms, whose desktops share one failure
 * flag. The main form loads, is shown, and the message loop runs until a quit. A load failure is
 * reported and returns 1 before any window appears.
 */
#include "program.h"

#include "system_desktop.h"
#include "verse_source.h"
#include "win32/form1.h"
#include "win32/form2.h"

#include <exception>
#include <memory>

namespace win32 {

namespace {

int messageloop(Form1& form1, Form2& form2)
{
    MSG message;
    BOOL got;
    while ((got = GetMessageW(&message, nullptr, 0, 0)) > 0) {
        // Either form may take a message as a keyboard shortcut, which then skips translation and
        // dispatch.
        if (form1.translatekeys(message) || form2.translatekeys(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    // GetMessageW returns -1 on error, giving 1; on WM_QUIT, wParam holds the code given to
    // PostQuitMessage.
    return got < 0 ? 1 : static_cast<int>(message.wParam);
}

} // namespace

int runprogram(int show, const std::function<void(Form1&)>& started)
{
    orlinde::VerseSource verses;
    const auto failed = std::make_shared<bool>(false);
    Form1 form1(verses, systemdesktop(form1, failed));
    Form2 form2(verses, form1, systemdesktop(form2, failed));
    try {
        form1.load();
    } catch (const std::exception& e) {
        reportfailure(form1.handle(), e.what());
        return 1;
    }
    form1.show(show);
    if (started)
        started(form1);
    const int status = messageloop(form1, form2);
    // A close queued behind a failure quits with 0 after the failure's 1: the failure wins.
    return *failed ? 1 : status;
}

} // namespace win32
