/*
 * Checks three text parsers that take the path of a Wine prefix, or of the folder holding Bottles'
 * prefixes, out of files that Wine front ends write. Each gets the file's text, touches no disk,
 * and returns the path as an optional.
 */
#include "inventory/wine_front_end_files.h"

#include <gtest/gtest.h>

namespace vantora {
namespace {

// An empty value counts the same as an absent one: expected is then nothing, not an empty string.
struct FileCase {
    const char* what;
    std::string text;
    std::optional<std::string> expected;
};

TEST(BottlesCustomPath, ReadsTheKeyAsAnyYamlScalar) {
    // Each quoting style is undone by its own rule: \" becomes a quote inside double quotes, and
    // '' becomes one apostrophe inside single quotes. The line may end in CR LF or with the text
    // itself, and an indented key belongs to another mapping.
    const FileCase cases[] = {
        {"plain", "notifications: true\ncustom_bottles_path: /mnt/games/bottles\n", "/mnt/games/bottles"},
        {"double-quoted with escapes", "custom_bottles_path: \"/mnt/my \\\"bottles\\\"\"", "/mnt/my \"bottles\""},
        {"single-quoted", "custom_bottles_path: '/mnt/it''s'\r\n", "/mnt/it's"},
        {"a comment after it", "custom_bottles_path: /mnt/b # moved\n", "/mnt/b"},
        {"empty", "custom_bottles_path: \ncustom_bottles_path: ''\n", std::nullopt},
        {"indented, so another key's", "other:\n  custom_bottles_path: /mnt/b\n", std::nullopt},
        {"absent", "", std::nullopt},
    };
    for (const FileCase& test : cases) EXPECT_EQ(bottlesCustomPath(test.text), test.expected) << test.what;
}

// Indentation decides which section a prefix belongs to, and a tab counts as well as spaces. A "~"
// is returned as written; expanding it is left to the caller.
TEST(LutrisGamePrefix, ReadsThePrefixOfTheGameSectionOnly) {
    const FileCase cases[] = {
        {"as Lutris writes it",
         "game:\n  exe: /home/u/Games/ps/drive_c/Program Files/Adobe/Photoshop.exe\n  prefix: /home/u/Games/ps\n"
         "system: {}\nwine:\n  version: lutris-7.2\n",
         "/home/u/Games/ps"},
        {"quoted, after a comment", "# made by hand\ngame:\n\t# the prefix\n\tprefix: '~/Games/ps'\n", "~/Games/ps"},
        {"another section's prefix", "wine:\n  prefix: /elsewhere\ngame:\n  exe: x\n", std::nullopt},
        {"the game section ends at the next one", "game:\n  exe: x\nsystem:\n  prefix: /elsewhere\n", std::nullopt},
        {"no game", "name: Photoshop\n", std::nullopt},
    };
    for (const FileCase& test : cases) EXPECT_EQ(lutrisGamePrefix(test.text), test.expected) << test.what;
}

TEST(DesktopEntryWinePrefix, ReadsTheAssignmentEnvMakesBeforeTheCommand) {
    // Two layers of escaping are undone in turn. In the third case the file holds \\"x\\": the
    // desktop entry's own rule makes it \"x\", then the quoting rule of Exec makes it "x". The \s
    // becomes a space in the first layer. Assignments count between env and the command, and only
    // in the [Desktop Entry] group.
    const FileCase cases[] = {
        {"as Wine's menu entries write it",
         "[Desktop Entry]\nName=Adobe Photoshop 2024\nExec=env WINEPREFIX=\"/home/u/.wine-adobe\" wine "
         "C:\\\\\\\\ProgramData\\\\\\\\Microsoft\\\\\\\\Windows\\\\\\\\Start "
         "Menu\\\\\\\\Photoshop.lnk\nType=Application\n",
         "/home/u/.wine-adobe"},
        {"unquoted, among other assignments, env by its path",
         "[Desktop Entry]\nExec=/usr/bin/env WINEDEBUG=-all WINEPREFIX=/home/u/ps wine ps.exe\n", "/home/u/ps"},
        {"a space written as \\s, a quote escaped",
         "[Desktop Entry]\nExec=env WINEPREFIX=\"/home/u/my\\sprefix \\\\\"x\\\\\"\" wine a.exe\n",
         "/home/u/my prefix \"x\""},
        {"an assignment after the command is an argument", "[Desktop Entry]\nExec=env wine WINEPREFIX=/home/u/p\n",
         std::nullopt},
        {"without env", "[Desktop Entry]\nExec=wine WINEPREFIX=/home/u/p\n", std::nullopt},
        {"an action's Exec", "[Desktop Action x]\nExec=env WINEPREFIX=/home/u/p wine\n", std::nullopt},
        {"empty value", "[Desktop Entry]\nExec=env WINEPREFIX= wine\n", std::nullopt},
        {"no Exec", "[Desktop Entry]\nName=x\n", std::nullopt},
    };
    for (const FileCase& test : cases) EXPECT_EQ(desktopEntryWinePrefix(test.text), test.expected) << test.what;
}

} // namespace
} // namespace vantora
