/*
 * Extracts the folder that a Wine front end's configuration names, from text the caller has
 * already read. Each public function goes through the lines and lets the first matching key
 * decide, even if its value turns out empty. The two YAML readers share yamlScalar, which handles
 * one scalar on the key's own line, while the desktop entry reader unescapes with desktopValue and
 * then splits with execArguments. The resulting paths are neither expanded nor checked on disk.
 */
#include "wine_front_end_files.h"

#include "platform/config_text.h"
#include "platform/utf8_text.h"

#include <vector>

namespace vantora {
namespace {

constexpr std::string_view kBottlesPathKey = "custom_bottles_path:";
constexpr std::string_view kLutrisGameSection = "game:";
constexpr std::string_view kLutrisPrefixKey = "prefix:";
constexpr std::string_view kDesktopEntryGroup = "[Desktop Entry]";
constexpr std::string_view kExecKey = "Exec=";
constexpr std::string_view kWinePrefixAssignment = "WINEPREFIX=";

// A YAML scalar as these files write it: double-quoted (with backslash escapes), single-quoted
// ('' for a quote) or plain up to a comment. Absent when empty.
std::optional<std::string> yamlScalar(std::string_view text) {
    text = trimmedBlanks(text);
    std::string value;
    if (text.starts_with('"') || text.starts_with('\'')) {
        const char quote = text.front();
        for (std::size_t at = 1; at < text.size(); ++at) {
            const char c = text[at];
            if (quote == '"' && c == '\\' && at + 1 < text.size()) {
                value.push_back(text[++at]);
            } else if (c == quote) {
                // A doubled quote stands for one and does not end the value: 'it''s' gives it's.
                if (quote == '\'' && at + 1 < text.size() && text[at + 1] == '\'') {
                    value.push_back(text[++at]);
                    continue;
                }
                // Whatever follows the closing quote, such as a comment, is ignored. Without a
                // closing quote the value runs to the end of the text.
                break;
            } else {
                value.push_back(c);
            }
        }
    } else {
        // A # begins a comment only after a blank: "/data/c#/wine # old" gives /data/c#/wine.
        // Without a comment, find returns npos and substr takes everything.
        const std::size_t comment = text.find(" #");
        value = std::string(trimmedBlanks(text.substr(0, comment)));
    }
    if (value.empty()) return std::nullopt;
    return value;
}

// A desktop entry's string value with its escapes (\s, \n, \t, \r, \\) decoded.
std::string desktopValue(std::string_view text) {
    std::string value;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A backslash at the very end has nothing to escape and is kept.
        if (text[at] != '\\' || at + 1 == text.size()) {
            value.push_back(text[at]);
            continue;
        }
        const char escape = text[++at];
        value.push_back(escape == 's'   ? ' '
                        : escape == 'n' ? '\n'
                        : escape == 't' ? '\t'
                        : escape == 'r' ? '\r'
                                        : escape);
    }
    return value;
}

// The arguments of an Exec value: separated by blanks, with double quotes around all or part of
// an argument and a backslash taking the next character as it is.
std::vector<std::string> execArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    // Tells an empty quoted argument, which is kept, from a run of blanks, which yields none.
    bool inArgument = false;
    bool quoted = false;
    for (std::size_t at = 0; at < exec.size(); ++at) {
        const char c = exec[at];
        // Tested before quotes and blanks, so an escaped quote does not toggle quoting and an
        // escaped blank does not split.
        if (c == '\\' && at + 1 < exec.size()) {
            current.push_back(exec[++at]);
            inArgument = true;
        } else if (c == '"') {
            // Quotes may open in mid-argument: WINEPREFIX="/home/u/My Games" stays one argument
            // and loses its quotes.
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) arguments.push_back(std::move(current));
            current.clear();
            inArgument = false;
        } else {
            current.push_back(c);
            inArgument = true;
        }
    }
    // No blank follows the last argument, so it is added here.
    if (inArgument) arguments.push_back(std::move(current));
    return arguments;
}

// Accepts env and a path to it such as /usr/bin/env, but not printenv.
bool isEnvCommand(std::string_view argument) {
    return argument == "env" || argument.ends_with("/env");
}

} // namespace

std::optional<std::string> bottlesCustomPath(std::string_view dataYml) {
    for (const std::string_view line : lineFeedLines(dataYml)) {
        if (line.starts_with(kBottlesPathKey)) return yamlScalar(line.substr(kBottlesPathKey.size()));
    }
    return std::nullopt;
}

std::optional<std::string> lutrisGamePrefix(std::string_view gameYml) {
    bool inGame = false;
    for (const std::string_view line : lineFeedLines(gameYml)) {
        // Skipped before the section test: an unindented comment must not end the section, and
        // front() needs a line that is not empty.
        if (line.empty() || line.starts_with('#')) continue;
        if (line.front() != ' ' && line.front() != '\t') {
            // Every other unindented line closes the section before it, so a "prefix:" indented
            // below another section is not taken.
            inGame = trimmedBlanks(line) == kLutrisGameSection;
            continue;
        }
        const std::string_view entry = trimmedBlanks(line);
        if (inGame && entry.starts_with(kLutrisPrefixKey)) return yamlScalar(entry.substr(kLutrisPrefixKey.size()));
    }
    return std::nullopt;
}

std::optional<std::string> desktopEntryWinePrefix(std::string_view desktopEntry) {
    bool inEntryGroup = false;
    for (const std::string_view line : lineFeedLines(desktopEntry)) {
        if (line.starts_with('[')) {
            // The whole line must match, so the Exec lines of "[Desktop Action ...]" groups are
            // passed over.
            inEntryGroup = line == kDesktopEntryGroup;
            continue;
        }
        if (!inEntryGroup || !line.starts_with(kExecKey)) continue;
        // The order matters, as the text is escaped twice: four backslashes in the file become two
        // in desktopValue and one in execArguments.
        const std::vector<std::string> arguments = execArguments(desktopValue(line.substr(kExecKey.size())));
        if (arguments.empty() || !isEnvCommand(arguments.front())) return std::nullopt;
        // env's assignments come before the command it runs.
        for (std::size_t index = 1; index < arguments.size() && arguments[index].contains('='); ++index) {
            // The loop stops at the first argument without '=', so a WINEPREFIX= among the
            // command's own arguments does not count. An empty assignment is passed over.
            const std::string& argument = arguments[index];
            if (argument.starts_with(kWinePrefixAssignment) && argument.size() > kWinePrefixAssignment.size())
                return argument.substr(kWinePrefixAssignment.size());
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace vantora
