#include "adobe_processes.h"

#include "inventory/utf8_text.h"
#include "platform/log.h"
#include "platform/process_launcher.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <ranges>

namespace vantora {
namespace {

// A command is kept when it names one of these; Photoshop and Audition pass through "Adobe".
constexpr std::array<std::string_view, 5> kAdobeMarks{"Adobe", "After Effects", "Premiere", "Media Encoder",
                                                      "InDesign"};

bool mentionsAdobe(std::string_view command) {
    return std::ranges::any_of(kAdobeMarks, [&](std::string_view mark) { return command.contains(mark); });
}

// An unsigned decimal number and nothing else.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

} // namespace

PosixResult<std::string> listProcessesWithPs() {
    // "args" rather than "comm": Linux cuts "comm" to 15 characters, "args" has the whole path.
    return runProcessCapturingOutput("/bin/ps", {"-eo", "rss,args"});
}

std::vector<ProcInfo> getAdobeProcesses(const ProcessLister& lister) {
    const auto output = lister();
    if (!output) {
        logLine("[Vantora] Failed to get processes: " + output.error().description());
        return {};
    }
    return parseAdobeProcesses(*output);
}

std::vector<ProcInfo> parseAdobeProcesses(std::string_view output) {
    if (!isValidUtf8(output)) return {};
    std::vector<ProcInfo> processes;
    for (const auto piece : output | std::views::split('\n')) {
        const std::string_view line = trimmedBlanks(std::string_view(piece.begin(), piece.end()));
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos) continue; // also every empty line
        // The header line ("RSS COMMAND") has no number and drops out here.
        const auto rssKB = parseUnsigned(line.substr(0, space));
        if (!rssKB) continue;
        const std::string_view command = line.substr(space + 1);
        if (mentionsAdobe(command)) processes.push_back({std::string(command), *rssKB});
    }
    return processes;
}

} // namespace vantora
