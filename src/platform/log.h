#pragma once

#include <string_view>

namespace vantora {

// Writes one "[Vantora] ..." line to standard error and the system log.
void logLine(std::string_view line);

} // namespace vantora
