/*
 * Lays out a small Wine prefix in a temporary home, with folders, a drive link and registry files,
 * for code that looks up a Windows user's profile folders. makeWinePrefix creates the tree and
 * fills user.reg with the text from wineUserRegistry, which passes its three paths through
 * escaped() first.
 */
#include "support/wine_prefix_fixture.h"

namespace vantora::testing {
namespace {

// Backslashes doubled, as Wine writes them in its registry files.
std::string escaped(const std::string& text) {
    std::string result;
    for (const char c : text) {
        if (c == '\\' || c == '"') result.push_back('\\');
        result.push_back(c);
    }
    return result;
}

} // namespace

// The last section repeats the name "AppData" with another path, so a reader that matches value
// names without regard to their section picks up C:\elsewhere. The Cache and Personal values name
// alice whichever paths are passed in.
std::string wineUserRegistry(const std::string& appData, const std::string& localAppData, const std::string& temp) {
    return "WINE REGISTRY Version 2\n"
           ";; All keys relative to \\\\User\\\\S-1-5-21-0-0-0-1000\n\n"
           "#arch=win64\n\n"
           "[Environment] 1700000000\n"
           "#time=1da0f0e0e0e0e0e\n"
           "\"TEMP\"=str(2):\"" +
           escaped(temp) +
           "\"\n\n"
           "[Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Explorer\\\\Shell Folders] 1700000000\n"
           "#time=1da0f0e0e0e0e0e\n"
           "\"AppData\"=\"" +
           escaped(appData) +
           "\"\n"
           "\"Cache\"=\"C:\\\\users\\\\alice\\\\AppData\\\\Local\\\\Microsoft\\\\Windows\\\\INetCache\"\n"
           "\"Local AppData\"=\"" +
           escaped(localAppData) +
           "\"\n"
           "\"Personal\"=\"C:\\\\users\\\\alice\\\\Documents\"\n\n"
           "[Software\\\\Wine\\\\Explorer] 1700000000\n"
           "\"AppData\"=\"C:\\\\elsewhere\"\n";
}

std::string makeWinePrefix(const TempHome& home, const std::string& relative, const std::string& user) {
    const std::string profile = relative + "/drive_c/users/" + user;
    home.makeDir(profile + "/AppData/Roaming");
    home.makeDir(profile + "/AppData/Local/Temp");
    home.makeDir(relative + "/drive_c/users/Public/Documents");
    home.makeDir(relative + "/drive_c/Program Files");
    home.makeDir(relative + "/dosdevices");
    // The link's target is relative to dosdevices, so it leads to the drive_c folder of this
    // prefix.
    home.makeSymlink(relative + "/dosdevices/c:", "../drive_c");
    home.writeFile(relative + "/system.reg", "WINE REGISTRY Version 2\n");
    home.writeFile(relative + "/user.reg", wineUserRegistry("C:\\users\\" + user + "\\AppData\\Roaming",
                                                            "C:\\users\\" + user + "\\AppData\\Local"));
    return home.at(relative);
}

} // namespace vantora::testing
