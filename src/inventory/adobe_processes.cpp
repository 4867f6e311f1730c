#include "adobe_processes.h"

#include "platform/directory_walk.h"
#include "platform/file_contents.h"
#include "platform/log.h"
#include "platform/utf8_text.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <unistd.h>

namespace vantora {
namespace {

// A command is kept when it names one of these; Photoshop and Audition pass through "Adobe".
constexpr std::array<std::string_view, 5> kAdobeMarks{"Adobe", "After Effects", "Premiere", "Media Encoder",
                                                      "InDesign"};

// The kernel keeps each argument, argv[0] among them, to 128 KiB: enough of a command line to
// hold the command, however many arguments follow it.
constexpr std::size_t kCommandLineReadBytes = 128 * 1024;
// Seven numbers.
constexpr std::size_t kMaxStatmBytes = 4096;

bool mentionsAdobe(std::string_view command) {
    return std::ranges::any_of(kAdobeMarks, [&](std::string_view mark) { return command.contains(mark); });
}

// argv[0]: the arguments after it name files and would make "grep Premiere" a Premiere process.
std::string_view commandOf(std::string_view cmdline) {
    return cmdline.substr(0, cmdline.find('\0'));
}

// An unsigned decimal number and nothing else.
std::optional<std::uint64_t> parseUnsigned(std::string_view text) {
    std::uint64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// statm's second field: "size resident shared text lib data dt".
std::optional<std::uint64_t> residentPages(std::string_view statm) {
    const std::size_t first = statm.find(' ');
    if (first == std::string_view::npos || !parseUnsigned(statm.substr(0, first))) return std::nullopt;
    const std::string_view rest = statm.substr(first + 1);
    return parseUnsigned(rest.substr(0, std::min(rest.find_first_of(" \n"), rest.size())));
}

struct ProcessDirectory {
    std::uint64_t pid;
    std::string name;
};

// The process folders of the /proc tree, in process-id order as a process lister gives them.
std::vector<ProcessDirectory> processDirectories(const std::vector<DirectoryEntry>& entries) {
    std::vector<ProcessDirectory> processes;
    for (const DirectoryEntry& entry : entries) {
        if (entry.kind != EntryKind::directory) continue;
        if (const auto pid = parseUnsigned(entry.name)) processes.push_back({*pid, entry.name});
    }
    std::ranges::sort(processes, {}, &ProcessDirectory::pid);
    return processes;
}

} // namespace

std::optional<ProcInfo> parseProcessRecord(std::string_view cmdline, std::string_view statm,
                                           std::uint64_t pageSizeBytes) {
    const std::string_view command = commandOf(cmdline);
    if (command.empty() || !isValidUtf8(command)) return std::nullopt;
    const auto pages = residentPages(statm);
    std::uint64_t bytes = 0;
    if (!pages || __builtin_mul_overflow(*pages, pageSizeBytes, &bytes)) return std::nullopt;
    return ProcInfo{std::string(command), bytes / 1024};
}

std::vector<ProcInfo> getAdobeProcesses(const std::string& procRoot) {
    const auto entries = listDirectory(procRoot);
    if (!entries) {
        logLine("Failed to get processes: " + entries.error().description());
        return {};
    }
    const auto pageSizeBytes = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    std::vector<ProcInfo> processes;
    for (const ProcessDirectory& process : processDirectories(*entries)) {
        const std::string folder = procRoot + "/" + process.name;
        // The size is read only for the few processes that the command keeps.
        const auto cmdline = readFileStart(folder + "/cmdline", kCommandLineReadBytes);
        if (!cmdline || !mentionsAdobe(commandOf(*cmdline))) continue;
        const auto statm = readFileContents(folder + "/statm", kMaxStatmBytes);
        if (!statm) continue;
        if (auto record = parseProcessRecord(*cmdline, *statm, pageSizeBytes)) processes.push_back(std::move(*record));
    }
    return processes;
}

} // namespace vantora
