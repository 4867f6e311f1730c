#pragma once

#include "cli/command_line.h"

namespace vantora {

class HeadlessSession;

// Scans, then runs the clear the panel would run for the target; returns the exit status.
int runClearCommand(HeadlessSession& session, const ClearCommand& command);

} // namespace vantora
