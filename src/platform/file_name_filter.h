#pragma once

#include "platform/directory_walk.h"

#include <string>
#include <string_view>
#include <vector>

namespace vantora {

// Which files of a folder a cache item stands for. Without patterns, the whole folder; with
// them, only the regular files directly in it whose names match one of the patterns ('*' for
// any run of characters, ASCII letters whatever their case, as Windows programs name them).
// Folders, links, fifos and devices with such names are no part of it, nor is the folder itself.
struct FileNameFilter {
    std::vector<std::string> patterns;

    bool isWholeFolder() const { return patterns.empty(); }
    bool matches(std::string_view name) const;
    // Whether a walk of the folder met one of its files.
    bool selects(const WalkEntry& entry) const;
    // Whether a walk's problem hides one of its files: the folder itself unreadable, or a
    // matching name whose status could not be read. Problems elsewhere in the folder are not its own.
    bool concerns(const WalkProblem& problem) const;

    friend bool operator==(const FileNameFilter&, const FileNameFilter&) = default;
};

} // namespace vantora
