#pragma once

#include "box_faces.h"
#include "form2_core.h"
#include "win32_common/top_level_window.h"

#include <string>

namespace win32 {

class Form1;

// The window in which a new verse is typed and added to the end of the verse file. It takes
// turns with the main window: "Add Verse" there brings it up, "Done" here goes back.
class Form2 : public TopLevelWindow
{
public:
    // The controls' ids, by which they can be found from outside.
    struct Ids
    {
        static constexpr int Label1 = 201;
        static constexpr int Text1 = 202;
        static constexpr int Command1 = 203;
        static constexpr int Command2 = 204;
    };

    // Created hidden, once, during the program's start-up; laid out with `dpicalls`.
    Form2(orlinde::VerseSource& verses, Form1& form1, Desktop desktop,
          const DpiCalls& dpicalls = DpiCalls::system());

    // The window's keys, Tab among them: true when `message` was one, and has been handled.
    bool translatekeys(MSG& message);

protected:
    void layout(UINT dpi) override;
    LRESULT handlemessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    void createcontrols();
    void showinsteadofmain();
    void addverse();
    void returntomain();
    void focus(HWND control);
    void readyfortyping();
    // Takes the font the box needs for `text`, all it holds or is about to, when the box is of
    // the plain kind and stays so; otherwise has the box fitted once it is done with its message.
    void fitboxfont(std::wstring text);
    // Gives the box the kind, fonts or faces its text needs; see versebox::rebuild.
    void refitbox();
    // A device context in the controls' font, the one the box's faces are counted in.
    ScopedDC controlsdc() const;
    // Has the rich box give `unit`, about to be typed into it, the face it needs as it goes in.
    void facefortyped(wchar_t unit);
    // Puts a box of the rich kind, or of the plain one, in the box's place.
    void rebuildbox(bool rich);
    void postrefit();
    void usefacefor(const std::wstring& face);
    void oncommand(WORD id, WORD code);

    Form1& form1_;
    const Desktop desktop_;
    Form2Core core_;
    BoxFaces boxfaces_;
    ScopedFont boxfont_;
    // The face of `boxfont_`; empty while the box has the system's font.
    std::wstring boxface_;
    bool refitposted_ = false;
    HWND Label1 = nullptr;
    HWND Text1 = nullptr;
    HWND Command1 = nullptr;
    HWND Command2 = nullptr;
    // The control that had the focus when the window was last left, to have it again on return.
    HWND lastfocus_ = nullptr;
};

} // namespace win32
