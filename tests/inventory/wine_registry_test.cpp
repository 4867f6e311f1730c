/*
 * Feeds registry text straight to the user.reg parser and compares the profile and temp folders it
 * returns, without touching any files. The first test covers finding the right key and undoing the
 * escapes in names and values. The second covers the temp folder alone, whose variables are
 * expanded from other values in the same text. Anything that can't be read or expanded fully must
 * come back as absent, never as a partial path.
 */
#include "inventory/wine_registry.h"
#include "support/wine_prefix_fixture.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

// Backslashes are escaped twice, once for C++ and once for user.reg, so four here stand for one in
// the key's name. The number after the bracket is optional: another case below leaves it out and
// is still found.
constexpr const char* kShellFolders =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n";

// Folders left out of the expected value are absent ones, so an empty pair of braces means that
// nothing was found.
struct RegistryCase {
    const char* what;
    std::string text;
    WineRegistryFolders expected;
};

TEST(ParseWineUserRegistry, FindsTheProfileFoldersOfTheShellFoldersKeyOnly) {
    // In the escape case \xe9 becomes the UTF-8 bytes C3 A9, the pair d83d de00 joins into the one
    // character U+1F600, the lone d800 turns into the replacement character U+FFFD, and octal 101
    // is 65, the letter A.
    const RegistryCase cases[] = {
        {"as Wine writes it",
         testing::wineUserRegistry(R"(C:\users\alice\AppData\Roaming)", R"(C:\users\alice\AppData\Local)"),
         {R"(C:\users\alice\AppData\Roaming)", R"(C:\users\alice\AppData\Local)",
          R"(C:\users\alice\AppData\Local\Temp)"}},
        {"names in any case, CR LF line ends",
         std::string("[software\\\\microsoft\\\\windows\\\\currentversion\\\\explorer\\\\SHELL FOLDERS]\r\n") +
             "\"APPDATA\"=\"C:\\\\r\"\r\n\"local appdata\"=\"C:\\\\l\"\r\n",
         {R"(C:\r)", R"(C:\l)"}},
        {"another key's values are not the profile's",
         "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\User Shell Folders] 1\n"
         "\"AppData\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Roaming\"\n\"Local AppData\"=\"C:\\\\x\"\n",
         {}},
        {"a section ends the key", std::string(kShellFolders) + "[Environment]\n\"AppData\"=\"C:\\\\e\"\n", {}},
        {"UTF-16 escapes, a surrogate pair, a lone surrogate, octal and C escapes",
         std::string(kShellFolders) + "\"AppData\"=\"C:\\\\users\\\\Ren\\xe9\\\\\\xd83d\\xde00\\xd800x\\101\\t\"\n",
         {"C:\\users\\Ren\xC3\xA9\\\xF0\x9F\x98\x80\xEF\xBF\xBDx"
          "A\t",
          std::nullopt}},
        {"an escaped quote stays in the name",
         std::string(kShellFolders) + "\"App\\\"Data\"=\"C:\\\\q\"\n\"Local AppData\"=\"C:\\\\\\\"q\\\"\"\n",
         {std::nullopt, "C:\\\"q\""}},
        {"values that are no strings, cut short or without a name",
         std::string(kShellFolders) +
             "\"AppData\"=hex(2):43,00,3a,00\n\"Local AppData\"=\"C:\\\\cut\n@=\"C:\\\\default\"\n\"AppData\"\n",
         {}},
        {"the last value counts",
         std::string(kShellFolders) + "\"AppData\"=\"C:\\\\a\"\n\"AppData\"=\"C:\\\\b\"\n",
         {R"(C:\b)", std::nullopt}},
        {"nothing at all", "", {}},
    };
    for (const RegistryCase& test : cases) EXPECT_EQ(parseWineUserRegistry(test.text), test.expected) << test.what;
}

// TEMP as programs in the prefix see it: the variables that user.reg tells, none other.
TEST(ParseWineUserRegistry, ExpandsTempWithTheVariablesTheRegistryTells) {
    const std::string profile = std::string(kShellFolders) +
                                "\"AppData\"=\"C:\\\\users\\\\bo\\\\AppData\\\\Roaming\"\n" +
                                "\"Local AppData\"=\"C:\\\\users\\\\bo\\\\AppData\\\\Local\"\n";
    const std::string older =
        std::string(kShellFolders) + "\"Local AppData\"=\"C:\\\\users\\\\bo\\\\Local Settings\\\\Application Data\"\n";
    // Some cases put this key before the shell folders and some after, so expansion can't depend
    // on the order of the keys.
    const auto environment = [](const std::string& values) { return "[Environment] 1\n" + values; };
    // One copy fits within the 32767 characters that Windows allows a variable; the two in %A%%A%
    // make 40000 and do not.
    const std::string longValue(20000, 'x');
    const struct {
        const char* what;
        std::string text;
        std::optional<std::string> temp;
    } cases[] = {
        {"the profile folder", environment("\"TEMP\"=str(2):\"%USERPROFILE%\\\\AppData\\\\Local\\\\Temp\"\n") + profile,
         R"(C:\users\bo\AppData\Local\Temp)"},
        {"the profile folder of the older form",
         older + environment("\"TEMP\"=str(2):\"%userprofile%\\\\Local Settings\\\\Temp\"\n"),
         R"(C:\users\bo\Local Settings\Temp)"},
        {"the profile folders by their own names",
         environment("\"Temp\"=str(2):\"%LocalAppData%\\\\T;%APPDATA%\"\n") + profile,
         R"(C:\users\bo\AppData\Local\T;C:\users\bo\AppData\Roaming)"},
        {"a plain text, as older Wine wrote it", environment("\"TEMP\"=\"C:\\\\users\\\\bo\\\\Temp\"\n"),
         R"(C:\users\bo\Temp)"},
        {"another value of the key", environment("\"SCRATCH\"=\"D:\\\\s\"\n\"TEMP\"=str(2):\"%scratch%\\\\ps\"\n"),
         R"(D:\s\ps)"},
        {"a lone percent sign stays", environment("\"TEMP\"=\"C:\\\\50%\"\n"), R"(C:\50%)"},
        {"a variable that user.reg does not tell", environment("\"TEMP\"=str(2):\"%WINDIR%\\\\Temp\"\n") + profile,
         std::nullopt},
        {"the profile folder of a local folder in no usual form",
         std::string(kShellFolders) + "\"Local AppData\"=\"C:\\\\L\"\n" +
             environment("\"TEMP\"=str(2):\"%USERPROFILE%\\\\T\"\n"),
         std::nullopt},
        {"itself", environment("\"TEMP\"=str(2):\"%TEMP%\\\\x\"\n"), std::nullopt},
        {"longer than Windows keeps", environment("\"A\"=\"" + longValue + "\"\n\"TEMP\"=str(2):\"%A%%A%\"\n"),
         std::nullopt},
        {"empty", environment("\"TEMP\"=\"\"\n"), std::nullopt},
        {"another kind of value", environment("\"TEMP\"=hex(2):43,00\n"), std::nullopt},
        {"in another key", profile + "\"TEMP\"=\"C:\\\\t\"\n", std::nullopt},
    };
    // Only temp is compared, since the other folders have their own test above.
    for (const auto& c : cases) EXPECT_EQ(parseWineUserRegistry(c.text).temp, c.temp) << c.what;
}

} // namespace
} // namespace vantora
