/*
 * Decides which entries and problems of a directory walk belong to a set of file name patterns.
 * Both questions about a walk first narrow to folder number 0, the root, and then compare a bare
 * name with the patterns until one matches.
 */
#include "platform/file_name_filter.h"

#include <algorithm>

namespace vantora {
namespace {

char lowered(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Glob matching with '*' only: on a mismatch the last '*' takes one character more, so the
// cost stays at most the product of the two lengths, whatever the name.
bool globMatches(std::string_view pattern, std::string_view name) {
    std::size_t p = 0;
    std::size_t n = 0;
    std::size_t star = std::string_view::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // The star is tested before the literal comparison: otherwise "*" would consume the first
        // character of "*x" as a literal and fail.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && lowered(pattern[p]) == lowered(name[n])) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            // With "a*bc" and "abbc", 'c' fails against the second 'b'; the star then takes the
            // first 'b', and "bc" matches from index 2.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::string_view lastName(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

} // namespace

// False for every name when there are no patterns, so callers check `isWholeFolder` separately.
bool FileNameFilter::matches(std::string_view name) const {
    return std::ranges::any_of(patterns, [&](const std::string& pattern) { return globMatches(pattern, name); });
}

bool FileNameFilter::selects(const WalkEntry& entry) const {
    return entry.folder == 0 && entry.kind == EntryKind::regularFile && matches(entry.name);
}

bool FileNameFilter::concerns(const WalkProblem& problem) const {
    // A subfolder that fails to open carries its own nonzero number, so it stops here.
    if (problem.folder != 0) return false;
    switch (problem.where) {
    case WalkFailure::openDirectory:
    case WalkFailure::readDirectory: return true;
    case WalkFailure::readEntry: return matches(lastName(problem.path));
    case WalkFailure::otherMount:
    case WalkFailure::folderReplaced: return false;
    }
    return false;
}

} // namespace vantora
