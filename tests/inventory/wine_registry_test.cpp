#include "inventory/wine_registry.h"
#include "support/wine_prefix_fixture.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

constexpr const char* kShellFolders =
    "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1\n";

struct RegistryCase {
    const char* what;
    std::string text;
    WineRegistryFolders expected;
};

TEST(ParseWineUserRegistry, FindsTheProfileFoldersOfTheShellFoldersKeyOnly) {
    const RegistryCase cases[] = {
        {"as Wine writes it",
         testing::wineUserRegistry(R"(C:\users\alice\AppData\Roaming)", R"(C:\users\alice\AppData\Local)"),
         {R"(C:\users\alice\AppData\Roaming)", R"(C:\users\alice\AppData\Local)"}},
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

} // namespace
} // namespace vantora
