/*
 * Tells which mount points changed by comparing two readings of the mount table. The constructor
 * takes the first; changedMountPoints polls the open table, reads it again only when a change is
 * flagged, and keeps that reading as the base for the next comparison. A failed reading leaves no
 * base, so the next flagged change is also answered with nothing, while its reading, if it
 * succeeds, becomes the new base.
 */
#include "mount_table_watch.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <fcntl.h>
#include <iterator>
#include <poll.h>
#include <unistd.h>

namespace vantora {
namespace {

bool isOctalDigit(char c) {
    return c >= '0' && c <= '7';
}

} // namespace

std::string unescapedMountPoint(std::string_view written) {
    std::string point;
    for (std::size_t at = 0; at < written.size(); ++at) {
        // The size check keeps all three digits inside the text; a backslash without them is
        // copied as it stands.
        const bool isEscape = written[at] == '\\' && at + 3 < written.size() && isOctalDigit(written[at + 1]) &&
                              isOctalDigit(written[at + 2]) && isOctalDigit(written[at + 3]);
        if (!isEscape) {
            point.push_back(written[at]);
            continue;
        }
        // For "\040" this is 0 * 64 + 4 * 8 + 0 = 32, a space.
        point.push_back(
            static_cast<char>((written[at + 1] - '0') * 64 + (written[at + 2] - '0') * 8 + (written[at + 3] - '0')));
        // Skips the digits; the loop's own step passes the backslash.
        at += 3;
    }
    return point;
}

std::vector<std::pair<std::uint64_t, std::string>> parsedMountTable(std::string_view table) {
    std::vector<std::pair<std::uint64_t, std::string>> mounts;
    while (!table.empty()) {
        const std::size_t end = std::min(table.find('\n'), table.size());
        const std::string_view line = table.substr(0, end);
        table.remove_prefix(std::min(end + 1, table.size()));
        // "36 35 98:0 /mnt1 /mnt2 ...": identity, parent, device, root, mount point.
        std::array<std::string_view, 5> fields;
        std::size_t found = 0;
        for (std::string_view rest = line; found < fields.size() && !rest.empty();) {
            const std::size_t space = std::min(rest.find(' '), rest.size());
            // Runs of spaces add no empty field.
            if (space > 0) fields[found++] = rest.substr(0, space);
            rest.remove_prefix(std::min(space + 1, rest.size()));
        }
        std::uint64_t identity = 0;
        if (found < fields.size()) continue;
        const auto [stop, error] = std::from_chars(fields[0].data(), fields[0].data() + fields[0].size(), identity);
        // The whole field must be a number: "36x" would otherwise pass as 36.
        if (error != std::errc() || stop != fields[0].data() + fields[0].size()) continue;
        mounts.emplace_back(identity, unescapedMountPoint(fields[4]));
    }
    return mounts;
}

MountTableWatch::MountTableWatch() : table_(::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC)) {
    mounts_ = read();
}

std::optional<MountTableWatch::Mounts> MountTableWatch::read() {
    // The descriptor stays open between calls and the last reading left it at the end, so each one
    // starts by going back.
    if (table_.get() < 0 || ::lseek(table_.get(), 0, SEEK_SET) != 0) return std::nullopt;
    std::string text;
    std::array<char, 64 * 1024> buffer;
    for (;;) {
        const ssize_t got = ::read(table_.get(), buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        text.append(buffer.data(), static_cast<std::size_t>(got));
    }
    const auto parsed = parsedMountTable(text);
    return Mounts(parsed.begin(), parsed.end());
}

std::optional<std::vector<std::string>> MountTableWatch::changedMountPoints() {
    if (table_.get() < 0) return std::nullopt;
    // The kernel flags the open table once per change, and clears the flag when a poll sees it.
    pollfd table{table_.get(), POLLPRI, 0};
    // A timeout of 0 makes this a check that never waits.
    if (::poll(&table, 1, 0) < 0) return std::nullopt;
    if ((table.revents & (POLLPRI | POLLERR)) == 0) return std::vector<std::string>{};
    std::optional<Mounts> now = read();
    // Without two readings there is nothing to compare, but the new one is still kept for next
    // time.
    if (!now || !mounts_) {
        mounts_ = std::move(now);
        return std::nullopt;
    }
    Mounts changed;
    // Both sets are sorted, as the algorithm needs. If 36 at /a is replaced by 40 at /a, both
    // pairs differ and /a is listed twice.
    std::ranges::set_symmetric_difference(*mounts_, *now, std::inserter(changed, changed.end()));
    mounts_ = std::move(now);
    std::vector<std::string> points;
    for (auto& [identity, point] : changed) points.push_back(point);
    return points;
}

} // namespace vantora
