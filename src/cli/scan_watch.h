#pragma once

namespace vantora {

// `vantora scan --watch`: keeps the inventory fresh the way the open panel does and writes the
// state to standard output each time what it shows changes (one JSON object a line with `json`),
// until SIGINT, SIGTERM or SIGHUP. Returns the exit status.
int runScanWatch(bool json);

} // namespace vantora
