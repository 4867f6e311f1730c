#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

struct ProcInfo {
    std::string name; // the command as the process was started (its argv[0]), spaces included
    std::uint64_t rssKB = 0;

    friend bool operator==(const ProcInfo&, const ProcInfo&) = default;
};

// One process from the bytes of its /proc/PID/cmdline and /proc/PID/statm: the command is the
// cmdline up to its first NUL (never the arguments, which may name anything), the resident
// size is statm's second number in pages of `pageSizeBytes`. Absent when the command is empty
// (kernel threads, zombies) or not UTF-8, or when statm does not begin with two unsigned
// decimal numbers separated by a space, or the size does not fit.
std::optional<ProcInfo> parseProcessRecord(std::string_view cmdline, std::string_view statm,
                                           std::uint64_t pageSizeBytes);

// The Adobe-related processes found under `procRoot` (the system's is "/proc"), in process-id
// order. Empty, with one log line, when `procRoot` cannot be listed; a process that cannot be
// read (it may have ended meanwhile) is left out.
std::vector<ProcInfo> getAdobeProcesses(const std::string& procRoot);

} // namespace vantora
