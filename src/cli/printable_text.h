#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace vantora {

// Outside text (names, paths, problem lines) as one visible piece of a terminal line: UTF-8
// passes unchanged, while control characters, backslashes and bytes that are not UTF-8 are
// written as escapes (\n, \t, \\, \x00, \u009b), so that no name can cut, split or recolour
// what is printed around it.
std::string terminalText(std::string_view text);

// The JSON text of a report, indented by two, with a final newline. Never throws on text that
// is not UTF-8: such bytes become U+FFFD, since file names on Linux may hold any byte.
std::string jsonText(const nlohmann::json& json);

} // namespace vantora
