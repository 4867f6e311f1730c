#pragma once

#include "cli/standard_output.h"

namespace vantora {

// `vantora scan --watch`: keeps the inventory fresh the way the open panel does and writes the
// state to `output` each time what it shows changes (one JSON object a line with `json`), until
// SIGINT, SIGTERM or SIGHUP, which end it at once even while a full pipe holds up a write, or
// until the output fails. Returns the exit status before `output` is closed.
int runScanWatch(bool json, StandardOutput& output);

} // namespace vantora
