#include "form2.h"

#include "verse_box.h"
#include "win32/form1.h"
#include "win32_common/character_breaks.h"
#include "win32_common/code_points.h"
#include "win32_common/unicode.h"
#include "win32_common/window_look.h"

#include <utility>

namespace win32 {

namespace {

constexpr wchar_t classname[] = L"Orlinde.Form2";
constexpr int clientwidth = 9045;
constexpr int clientheight = 1980;
constexpr look::Twips label1place{1200, 0, 5295, 615};
constexpr look::Twips text1place{240, 600, 7455, 495};
constexpr look::Twips command1place{7800, 600, 975, 495};
constexpr look::Twips command2place{6960, 1200, 1815, 495};

// The box's limit written out, so the message is a constant, not made at start-up.
constexpr char cutmessage[] =
    "The box holds at most 131072 characters: the rest of the text was left out.";
static_assert(versebox::limit == 131072);

// Sent to the window itself, for refitbox.
constexpr UINT refit = versebox::willtype + 1;

} // namespace

Form2::Form2(orlinde::VerseSource& verses, Form1& form1, Desktop desktop, const DpiCalls& dpicalls)
    : TopLevelWindow(dpicalls), form1_(form1), desktop_(desktop),
      core_(verses, form1.core(), std::move(desktop))
{
    create(classname, L"Add Verse", look::windowstyle, nullptr, clientwidth, clientheight);
    createcontrols();
    layout(dpi());
    form1_.onaddverse([this] { showinsteadofmain(); });
}

// In tab order: the box, then Add, then Done.
void Form2::createcontrols()
{
    const UINT at = dpi();
    Label1 = look::createlabel(handle(), L"Orlinde", Ids::Label1, label1place, at);
    // The box's name for screen readers, which take it from the label just before the box.
    ShowWindow(look::createlabel(handle(), L"Verse to add", 0, {}, at), SW_HIDE);
    Text1 = versebox::create(handle(), Ids::Text1, text1place, at);
    // Neither button is the window's default: Enter acts on the focused one only.
    Command1 = look::createcontrol(handle(), L"BUTTON", L"Add", WS_TABSTOP | BS_PUSHBUTTON,
                                   Ids::Command1, command1place, at);
    Command2 = look::createcontrol(handle(), L"BUTTON", L"Done", WS_TABSTOP | BS_PUSHBUTTON,
                                   Ids::Command2, command2place, at);
    lastfocus_ = Text1;
}

void Form2::layout(UINT dpi)
{
    paint().setdpi(dpi);
    look::setfont(Label1, paint().heading(), false);
    for (const HWND control : {Text1, Command1, Command2})
        look::setfont(control, paint().controls(), false);
    boxfont_.reset();
    boxface_.clear();
    boxfaces_.clear();
    fitboxfont(windowtext(Text1));
    look::place(Label1, label1place, dpi);
    look::place(Text1, text1place, dpi);
    look::place(Command1, command1place, dpi);
    look::place(Command2, command2place, dpi);
    look::sizewindow(handle(), clientwidth, clientheight, dpi, dpicalls());
}

bool Form2::translatekeys(MSG& message)
{
    return isvisible() && IsDialogMessageW(handle(), &message);
}

void Form2::showinsteadofmain()
{
    form1_.hide();
    bringtofront();
    readyfortyping();
}

void Form2::returntomain()
{
    ShowWindow(handle(), SW_HIDE);
    form1_.bringtofront();
}

void Form2::addverse()
{
    core_.addverse(narrow(windowtext(Text1)), [this] {
        // Setting the text tells the window nothing: the box's font follows it here.
        SetWindowTextW(Text1, L"");
        fitboxfont(L"");
    });
    readyfortyping();
}

// The next verse can be typed at once: the focus is in the box, after any text kept there.
void Form2::readyfortyping()
{
    lastfocus_ = Text1;
    focus(Text1);
    const int end = GetWindowTextLengthW(Text1);
    SendMessageW(Text1, EM_SETSEL, static_cast<WPARAM>(end), end);
    SendMessageW(Text1, EM_SCROLLCARET, 0, 0);
}

// Moves the focus as the dialog manager does: a focused button is the default one, and none is
// while the box has the focus, where Enter starts a new line.
void Form2::focus(HWND control)
{
    SetFocus(control);
    for (const HWND button : {Command1, Command2})
        SendMessageW(button, BM_SETSTYLE, button == control ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON,
                     TRUE);
}

// The system's font for boxes, unless the text holds characters it lacks that the box does not
// find a font for itself: then the font that has the most of them, at the same size. The plain
// box draws in one font, and finds fonts itself only for the scripts the system shapes (Hebrew,
// Arabic, Thai and the like); with that font it shows those, the rest and the stand-in's at once.
// A text that needs two stand-ins goes in the rich box, each stretch in its own face.
void Form2::fitboxfont(std::wstring text)
{
    if (versebox::isrich(Text1)) {
        postrefit();
        return;
    }
    const std::wstring face = boxfaces_.update(controlsdc().get(), std::move(text));
    if (boxfaces_.facesneeded() > 1 && versebox::richavailable())
        postrefit();
    else
        usefacefor(face);
}

// The box may be in the middle of the message that changed its text: a box of the other kind
// takes its place, and the rich one takes its faces, once that message is done.
void Form2::postrefit()
{
    if (!refitposted_)
        refitposted_ = PostMessageW(handle(), refit, 0, 0);
}

void Form2::refitbox()
{
    refitposted_ = false;
    const std::wstring text = windowtext(Text1);
    const ScopedDC dc = controlsdc();
    std::wstring face = boxfaces_.update(dc.get(), text);
    const bool rich = boxfaces_.facesneeded() > 1 && versebox::richavailable();
    if (rich != versebox::isrich(Text1)) {
        rebuildbox(rich);
        face = boxfaces_.update(dc.get(), text);
    }
    if (!versebox::isrich(Text1)) {
        usefacefor(face);
        return;
    }
    const auto [from, to] = boxfaces_.changed();
    versebox::setfaces(Text1, text, from, to, boxfaces_.changedruns());
}

ScopedDC Form2::controlsdc() const
{
    ScopedDC dc(CreateCompatibleDC(nullptr));
    SelectObject(dc.get(), paint().controls());
    return dc;
}

void Form2::facefortyped(wchar_t unit)
{
    // A unit that belongs to the character before it wherever it stands, a mark, a joiner or half
    // a surrogate pair, is left to refitbox, which sees it whole; so is what draws nothing, a line
    // end too, which takes the face before it. Where the face given here is not the one the
    // text around it makes, refitbox sets the right one.
    if (ishighsurrogate(unit) || islowsurrogate(unit) || joinsbefore(unit) || drawsnothing(unit))
        return;
    const std::vector<FaceRun> runs = faceruns(controlsdc().get(), std::wstring_view(&unit, 1));
    if (runs.size() == 1)
        versebox::setinsertionface(Text1, runs.front());
}

void Form2::rebuildbox(bool rich)
{
    const HWND made = versebox::rebuild(Text1, rich, paint().controls());
    if (made == Text1)
        return;
    if (lastfocus_ == Text1)
        lastfocus_ = made;
    Text1 = made;
    boxfont_.reset();
    boxface_.clear();
    boxfaces_.clear();
}

void Form2::usefacefor(const std::wstring& face)
{
    if (face == boxface_)
        return;
    ScopedFont font;
    if (!face.empty()) {
        LOGFONTW made{};
        GetObjectW(paint().controls(), sizeof made, &made);
        lstrcpynW(made.lfFaceName, face.c_str(), LF_FACESIZE);
        font.reset(CreateFontIndirectW(&made));
    }
    look::setfont(Text1, font ? font.get() : paint().controls(), true);
    boxfont_ = std::move(font);
    boxface_ = face;
}

void Form2::oncommand(WORD id, WORD code)
{
    if (id == Ids::Text1 && code == EN_CHANGE) {
        std::wstring text = windowtext(Text1);
        // Text set anew in a rich box is in its own font throughout.
        if (versebox::turnquotes(Text1, text) && versebox::isrich(Text1))
            boxfaces_.clear();
        fitboxfont(std::move(text));
    } else if (id == Ids::Text1 && code == versebox::pastecut) {
        desktop_.showmessage(cutmessage);
    } else if ((id == Ids::Command1 && code == BN_CLICKED) ||
               (id == IDOK && GetFocus() == Command1)) { // Enter, from the dialog manager
        addverse();
    } else if ((id == Ids::Command2 && code == BN_CLICKED) ||
               (id == IDOK && GetFocus() == Command2)) {
        returntomain();
    }
}

LRESULT Form2::handlemessage(UINT message, WPARAM wparam, LPARAM lparam)
{
    switch (message) {
    case WM_COMMAND:
        oncommand(LOWORD(wparam), HIWORD(wparam));
        return 0;
    case WM_ACTIVATE:
        if (LOWORD(wparam) == WA_INACTIVE) {
            const HWND focus = GetFocus();
            if (focus && IsChild(handle(), focus))
                lastfocus_ = focus;
        }
        break;
    case WM_SETFOCUS:
        focus(lastfocus_);
        return 0;
    case versebox::willhold:
        fitboxfont(*reinterpret_cast<const std::wstring*>(lparam));
        // A paste that needs the rich box goes straight into one: the plain box would lay the
        // whole text out first, in a font that cannot show it.
        if (refitposted_ && !versebox::isrich(Text1) && boxfaces_.facesneeded() > 1)
            rebuildbox(true);
        return 0;
    case versebox::willtype:
        facefortyped(static_cast<wchar_t>(wparam));
        return 0;
    case refit:
        refitbox();
        return 0;
    case WM_CLOSE:
        // The frame's close button does what "Done" does, so a window is always left to use.
        returntomain();
        return 0;
    }
    return TopLevelWindow::handlemessage(message, wparam, lparam);
}

} // namespace win32
