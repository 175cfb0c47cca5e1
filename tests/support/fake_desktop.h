#pragma once

#include "desktop.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A desktop that records what the windows ask of it.
struct FakeDesktop
{
    std::vector<std::string> messages;
    std::vector<std::string> editorfiles;
    std::vector<std::string> failures;
    int waits = 0; // how often an Add waited for another program's lock
    // Run when a message is shown and when the editor is started, to look at or change things then.
    std::function<void()> onmessage;
    std::function<void()> oneditor;
    // Run at each wait for another program's lock, with how long: to wait as the program does, or
    // to do something meanwhile.
    std::function<void(std::chrono::milliseconds)> onwait;
    // Shared by every window given this desktop, as the program's one desktop is.
    std::shared_ptr<bool> failed = std::make_shared<bool>(false);

    Desktop desktop()
    {
        return Desktop{
            .showmessage =
                [this](const std::string& text) {
                    messages.push_back(text);
                    if (onmessage)
                        onmessage();
                },
            .starteditor =
                [this](const std::string& file) {
                    if (oneditor)
                        oneditor();
                    editorfiles.push_back(file);
                },
            .waitpainting =
                [this](std::chrono::milliseconds time) {
                    ++waits;
                    if (onwait)
                        onwait(time);
                },
            .fail = [this](const std::string& failure) { failures.push_back(failure); },
            .failed = failed,
        };
    }
};
