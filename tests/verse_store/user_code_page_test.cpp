// Run in a user's locale (see CMakeLists.txt), with the code page their older files are in: a
// verse source reads such a file in it unless told otherwise.

#include "code_page.h"
#include "verse_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

unsigned expectedcodepage()
{
    const char* expected = std::getenv("ORLINDE_EXPECTED_CODE_PAGE");
    return expected ? static_cast<unsigned>(std::stoul(expected)) : 0;
}

TEST(UserCodePage, FollowsTheLocale)
{
    EXPECT_EQ(orlinde::usercodepage(), expectedcodepage());
}

class UsersFile : public VerseFolder
{
};

TEST_F(UsersFile, IsReadInTheUsersCodePage)
{
    // A prayer in the user's language: Russian for the Cyrillic code page, French for the Western.
    const std::string prayer = expectedcodepage() == 1251
                                   ? "\xD0\x9E\xD1\x82\xD1\x87\xD0\xB5 \xD0\xBD\xD0\xB0\xD1\x88"
                                   : "Pri\xC3\xA8re du soir, \xC3\xA0 genoux";
    const std::optional<std::string> bytes =
        orlinde::LegacyCodePage(expectedcodepage()).encode(prayer);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_NE(*bytes, prayer);
    writebytes(file, "\"" + *bytes + "\"\r\n");
    EXPECT_EQ(verses.nextverse(), prayer);
}

} // namespace
