#pragma once

#include <windows.h>

#include <filesystem>

// While it lives, another program holds the file open and lets others read it, not write to it:
// on Windows, a write to it fails and a read does not.
class HeldAgainstWriting
{
public:
    explicit HeldAgainstWriting(const std::filesystem::path& file)
        : handle_(CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr))
    {
    }
    ~HeldAgainstWriting() { CloseHandle(handle_); }
    HeldAgainstWriting(const HeldAgainstWriting&) = delete;
    HeldAgainstWriting& operator=(const HeldAgainstWriting&) = delete;

private:
    HANDLE handle_;
};
