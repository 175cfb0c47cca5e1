#pragma once

#include "form1_core.h"
#include "win32_common/live_region.h"
#include "win32_common/top_level_window.h"

#include <functional>
#include <optional>
#include <string>

namespace win32 {

// The main window: shows one verse at a time, the next one on every click, and carries the
// program's menu.
class Form1 : public TopLevelWindow
{
public:
    // The controls' ids, by which they can be found from outside.
    struct Ids
    {
        static constexpr int Label1 = 101;
        static constexpr int Label2 = 102;
    };

    // The time of the message being handled, in the system's milliseconds: GetMessageTime.
    using MessageClock = std::function<LONG()>;

    // Laid out with `dpicalls`; a press is told from the one that closed the menu by
    // `messagetime`.
    Form1(orlinde::VerseSource& verses, Desktop desktop,
          const DpiCalls& dpicalls = DpiCalls::system(), MessageClock messagetime = GetMessageTime);

    // The program's start-up, run before the window is first shown (see Form1Core::load).
    void load();

    // `how` as ShowWindow takes it.
    void show(int how = SW_SHOW);
    void hide();

    // The window's keys: true when `message` was one of them, and has been handled.
    bool translatekeys(MSG& message);

    // What the window does beyond drawing, for the add-verse window to share.
    Form1Core& core() { return core_; }

    // Runs `handler` when "Add Verse" is chosen.
    void onaddverse(std::function<void()> handler) { addverse_ = std::move(handler); }

protected:
    void layout(UINT dpi) override;
    COLORREF labelcolour(HWND label) const override;
    LRESULT handlemessage(UINT message, WPARAM wparam, LPARAM lparam) override;

private:
    enum Command : WORD { addv = 1, everses, qt, nextverse, copyverse };

    static HMENU createmenus();
    void createlabels();
    void createkeys();
    void setverse(const std::string& verse);
    void copy();
    void oncommand(WORD command);
    bool inclient(POINT at) const;

    const Desktop desktop_;
    const MessageClock messagetime_;
    Form1Core core_;
    ScopedFont versefont_;
    ScopedAccelerators keys_;
    std::function<void()> addverse_;
    HWND Label1 = nullptr;
    HWND Label2 = nullptr;
    LiveRegion spoken_; // Label2's text, for screen readers
    // A press of the left button in the window, waiting for its release.
    bool pressed_ = false;
    // When the menu was closed, by the clock of the messages, until the next press.
    std::optional<LONG> menuclosed_;
};

} // namespace win32
