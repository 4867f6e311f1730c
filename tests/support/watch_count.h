#pragma once

#include <filesystem>
#include <fstream>
#include <string>

namespace vantora::testing {

// The number of folders this process's change notification queues watch.
inline int watchCount() {
    int watches = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo")) {
        std::ifstream info(entry.path());
        for (std::string line; std::getline(info, line);) watches += line.starts_with("inotify wd:") ? 1 : 0;
    }
    return watches;
}

} // namespace vantora::testing
