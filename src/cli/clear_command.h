#pragma once

#include "cli/command_line.h"
#include "cli/standard_output.h"

namespace vantora {

class HeadlessSession;

// Scans, then runs the clear the panel would run for the target, reporting to `output`; returns
// the exit status before `output` is closed.
int runClearCommand(HeadlessSession& session, const ClearCommand& command, StandardOutput& output);

} // namespace vantora
