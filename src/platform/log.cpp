/*
 * Builds the prefixed text once and passes it to both outputs as a "%s" argument, so percent signs
 * in it stay literal.
 */
#include "log.h"

#include <cstdio>
#include <string>
#include <syslog.h>

namespace vantora {

void logLine(std::string_view line) {
    const std::string text = "[Vantora] " + std::string(line);
    std::fprintf(stderr, "%s\n", text.c_str());
    ::syslog(LOG_USER | LOG_NOTICE, "%s", text.c_str());
}

} // namespace vantora
