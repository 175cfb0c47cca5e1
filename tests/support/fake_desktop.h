#pragma once

#include "desktop.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A desktop that records what the windows ask of it.
struct FakeDesktop
{
    std::vector<std::string> messages;
    std::vector<std::filesystem::path> editorfiles;
    std::vector<std::string> failures;
    // Run when a message is shown and when the editor is started, to look at or change things then.
    std::function<void()> onmessage;
    std::function<void()> oneditor;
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
                [this](const std::filesystem::path& file) {
                    if (oneditor)
                        oneditor();
                    editorfiles.push_back(file);
                },
            .fail = [this](const std::string& failure) { failures.push_back(failure); },
            .failed = failed,
        };
    }
};
