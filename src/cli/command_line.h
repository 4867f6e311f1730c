#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace vantora {

struct ScanCommand {
    bool json = false;
    bool watch = false; // keep scanning, as the open panel does, until interrupted
};

struct ClearCommand {
    enum class Target { app, shared, all };
    Target target = Target::all;
    std::string appName; // as typed, for Target::app
    bool dryRun = false;
    bool json = false;
};

struct HelpCommand {};
struct VersionCommand {};
struct TrayCommand {}; // no command: the tray application

using Command = std::variant<TrayCommand, ScanCommand, ClearCommand, HelpCommand, VersionCommand>;

struct UsageError {
    std::string message;
};

// Reads the arguments after the program name.
std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& arguments);

std::string usageText();

} // namespace vantora
