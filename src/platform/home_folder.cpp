/*
 * Takes the home folder from the environment or else the password database, then trims trailing
 * slashes from either in one place.
 */
#include "home_folder.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace vantora {

std::string currentHomeFolder() {
    std::string home;
    // A HOME that is set but empty counts as unset.
    if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && *fromEnvironment) {
        home = fromEnvironment;
    } else {
        std::vector<char> buffer(16384);
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) home = found->pw_dir;
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    // Still empty when neither source gave a folder.
    return home;
}

} // namespace vantora
