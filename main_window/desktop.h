#pragma once

#include <QString>

#include <exception>
#include <functional>

// What the windows need from the desktop around them. The program passes the real ones; tests
// pass fakes.
struct Desktop
{
    // Shows `text` in a modal box with only an OK button and no icon; returns once it is dismissed.
    std::function<void(const QString& text)> showmessage;
    // Starts the system's text editor on `file` without waiting for it. Throws
    // std::runtime_error when it cannot.
    std::function<void(const QString& file)> starteditor;
    // The program's answer to a failure nothing else handles: report it, then end.
    std::function<void(const QString& failure)> fail;

    // Runs one user action, handing whatever it throws to `fail`: no exception may cross the
    // toolkit's event loop.
    template <typename Action> void run(Action&& action) const
    {
        try {
            action();
        } catch (const std::exception& e) {
            fail(QString::fromUtf8(e.what()));
        }
    }
};
