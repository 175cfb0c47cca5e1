#include "verse_file.h"

#ifdef _WIN32
#include <memory>
#include <windows.h>
#endif

namespace orlinde {

std::string encoderecord(std::string_view text)
{
    std::string record;
    record.reserve(text.size() + 4);
    record += '"';
    // Every line break in the text is stored as the file's own line end, whatever gave it.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            record += "\r\n";
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            record += text[i];
        }
    }
    record += "\"\r\n";
    return record;
}

namespace {

class VerseFileCategory : public std::error_category
{
public:
    const char* name() const noexcept override { return "orlinde.versefile"; }
    std::string message(int code) const override
    {
        switch (static_cast<versefile_errc>(code)) {
        case versefile_errc::not_a_regular_file:
            return "Not a regular file";
        case versefile_errc::dangling_link:
            return "It is a link to a file that is missing";
        }
        return "Unknown error";
    }
};

// The reason in words, as UTF-8. The C++ library gives Windows' own reasons in the ANSI code page,
// which is not UTF-8 on most systems, so they are asked of the system in UTF-16 instead.
std::string reasontext(std::error_code reason)
{
#ifdef _WIN32
    if (reason.category() == std::system_category()) {
        wchar_t* wide = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, static_cast<DWORD>(reason.value()), 0,
                           reinterpret_cast<wchar_t*>(&wide), 0, nullptr);
        const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(wide, &LocalFree);
        std::wstring_view text(wide, length);
        while (!text.empty() &&
               (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' '))
            text.remove_suffix(1);
        if (!text.empty()) {
            const std::u8string utf8 = std::filesystem::path(text).u8string();
            return std::string(utf8.begin(), utf8.end());
        }
    }
#endif
    return reason.message();
}

std::string describe(std::string_view operation, const std::filesystem::path& file,
                     std::error_code reason)
{
    std::string text = "Could not ";
    text += operation;
    text += " \"";
    const std::u8string name = file.u8string();
    text.append(name.begin(), name.end());
    text += "\": ";
    text += reasontext(reason);
    return text;
}

} // namespace

std::error_code make_error_code(versefile_errc e)
{
    static const VerseFileCategory category;
    return {static_cast<int>(e), category};
}

VerseFileError::VerseFileError(std::string_view operation, const std::filesystem::path& file,
                               std::error_code reason)
    : std::runtime_error(describe(operation, file, reason)), file_(file), reason_(reason)
{
}

} // namespace orlinde
