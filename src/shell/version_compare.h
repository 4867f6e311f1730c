#pragma once

#include <string_view>

namespace vantora {

// Compares two version texts number by number ("1.10" is newer than "1.9"; "2.0" equals "2").
// Runs of digits are the numbers; anything between them only separates them. Returns a negative
// value, zero or a positive value as `a` is older than, the same as or newer than `b`.
int compareVersions(std::string_view a, std::string_view b);

} // namespace vantora
