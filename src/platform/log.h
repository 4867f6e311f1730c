#pragma once

#include <string_view>

namespace vantora {

// Writes `line` to standard error and the system log as one line, after "[Vantora] ", which
// tells it from the lines of the libraries in the same process.
void logLine(std::string_view line);

} // namespace vantora
