#pragma once

#include <array>
#include <csignal>

namespace vantora {

// The signals that ask Vantora to end: SIGTERM (a log-out, a service manager), SIGINT (Ctrl+C)
// and SIGHUP (a closed terminal). The tray, and the headless commands that end in order, take
// these same ones.
inline constexpr std::array kTerminationSignals{SIGTERM, SIGINT, SIGHUP};

} // namespace vantora
