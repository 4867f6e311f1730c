#pragma once

namespace vantora {

// Runs the tray application until it quits; returns the process's exit status.
int runTrayApplication(int argc, char** argv);

} // namespace vantora
