#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

// Physical memory of the machine, in bytes.
std::uint64_t physicalMemoryBytes();

// Memory in use, in bytes: Active + Unevictable + Zswap (when present) of meminfo in `procRoot`
// (the system's is "/proc"), the counterparts of active, wired and compressed pages. Absent when
// the figures are unavailable.
std::optional<std::uint64_t> usedMemoryBytes(const std::string& procRoot);

// The same figure from the text of /proc/meminfo.
std::optional<std::uint64_t> usedMemoryBytesFromMeminfo(std::string_view meminfo);

} // namespace vantora
