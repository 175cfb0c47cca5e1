#include "verse_file.h"

namespace orlinde {

std::string encoderecord(std::string_view text)
{
    std::string record;
    record.reserve(text.size() + 4);
    record += '"';
    record += text;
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
        }
        return "Unknown error";
    }
};

std::string describe(std::string_view operation, const std::filesystem::path& file,
                     std::error_code reason)
{
    std::string text = "Could not ";
    text += operation;
    text += " \"";
    text += file.string();
    text += "\": ";
    text += reason.message();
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
