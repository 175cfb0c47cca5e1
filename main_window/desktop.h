#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>

// What the windows need from the desktop around them, in every front-end. The program passes the
// real ones; tests pass fakes. Text is UTF-8.
struct Desktop
{
    // Shows `text` in a modal box with only an OK button and no icon; returns once it is dismissed.
    std::function<void(const std::string& text)> showmessage;
    // Starts the system's text editor on `file` (a UTF-8 path) without waiting for it. Throws
    // std::runtime_error when it cannot.
    std::function<void(const std::string& file)> starteditor;
    // Waits about that long while the windows keep painting and what the user does waits: for
    // another program to let go of the verse file.
    std::function<void(std::chrono::milliseconds)> waitpainting;
    // The program's answer to a failure nothing else handles: report it, then end.
    std::function<void(const std::string& failure)> fail;
    // Set once a failure was handed to `fail`, in every copy: the program is ending.
    std::shared_ptr<bool> failed = std::make_shared<bool>(false);

    // Runs one user action, handing whatever it throws to `fail`: no exception may cross the
    // toolkit's event loop. Once a failure was reported, input still queued does nothing.
    template <typename Action> void run(Action&& action) const
    {
        if (*failed)
            return;
        try {
            action();
        } catch (const std::exception& e) {
            *failed = true;
            fail(e.what());
        }
    }
};
