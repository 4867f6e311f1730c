/*
 * Derives memory figures from sysconf and from the text of meminfo. Each figure is looked up by a
 * fresh scan from the top, and a missing required one makes the whole answer absent instead of
 * giving a partial sum.
 */
#include "memory_info.h"

#include "file_contents.h"

#include <charconv>
#include <unistd.h>

namespace vantora {
namespace {

// The kilobyte figure of one "Name:   1234 kB" line, or nothing when the line is not there.
std::optional<std::uint64_t> meminfoKilobytes(std::string_view meminfo, std::string_view key) {
    std::size_t at = 0;
    while (at < meminfo.size()) {
        // A last line without a newline makes find return npos, which min turns into the end of
        // the text.
        const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
        const std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        // The colon must follow the key directly, so "Active" matches "Active:" but not
        // "Active(anon):".
        if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
        std::string_view rest = line.substr(key.size() + 1);
        rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
        std::uint64_t value = 0;
        const auto [end_ptr, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
        // Parsing stops at the first non-digit, so " kB" is left unread; a line without digits
        // gives nothing.
        if (error != std::errc{} || end_ptr == rest.data()) return std::nullopt;
        return value;
    }
    return std::nullopt;
}

} // namespace

std::uint64_t physicalMemoryBytes() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which becomes 0 here.
    return pages > 0 && pageSize > 0 ? std::uint64_t(pages) * std::uint64_t(pageSize) : 0;
}

std::optional<std::uint64_t> usedMemoryBytesFromMeminfo(std::string_view meminfo) {
    const auto active = meminfoKilobytes(meminfo, "Active");
    const auto unevictable = meminfoKilobytes(meminfo, "Unevictable");
    if (!active || !unevictable) return std::nullopt;
    // A kernel without a Zswap line adds nothing to the sum.
    const std::uint64_t zswap = meminfoKilobytes(meminfo, "Zswap").value_or(0);
    return (*active + *unevictable + zswap) * 1024;
}

std::optional<std::uint64_t> usedMemoryBytes(const std::string& procRoot) {
    // A few kilobytes on any kernel; anything far larger is not meminfo.
    const auto text = readFileContents(procRoot + "/meminfo", 1 << 20);
    if (!text) return std::nullopt;
    return usedMemoryBytesFromMeminfo(*text);
}

} // namespace vantora
