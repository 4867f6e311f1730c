#pragma once

#include <compare>
#include <cstddef>
#include <string_view>

namespace vantora {

// 0 to 9 only, whatever the locale.
bool isAsciiDigit(char c);

// Reads the run of ASCII digits that starts at `at` and moves `at` past it. Returns the run as a
// number: its digits without leading zeros, "" standing for zero (also where no digit starts).
std::string_view takeDigitRun(std::string_view text, std::size_t& at);

// Compares two runs as takeDigitRun returns them, by value, however many digits they have.
std::strong_ordering compareDigitRuns(std::string_view a, std::string_view b);

// Two texts in an order where their digit runs compare by value (9.0 before 10.0) and everything
// else byte by byte, with no locale.
std::strong_ordering compareNumerically(std::string_view a, std::string_view b);

} // namespace vantora
