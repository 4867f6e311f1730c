#pragma once

#include "platform/posix_error.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace vantora {

struct ProcInfo {
    std::string name; // the command as listed, spaces included
    std::uint64_t rssKB = 0;

    friend bool operator==(const ProcInfo&, const ProcInfo&) = default;
};

// Produces the raw output of the process lister.
using ProcessLister = std::function<PosixResult<std::string>()>;

// Runs "/bin/ps -eo rss,args".
PosixResult<std::string> listProcessesWithPs();

// The Adobe-related processes; empty (with one log line) when the lister cannot be run.
std::vector<ProcInfo> getAdobeProcesses(const ProcessLister& lister);

// The kept lines of the lister's output; empty when the output is not UTF-8.
std::vector<ProcInfo> parseAdobeProcesses(std::string_view output);

} // namespace vantora
