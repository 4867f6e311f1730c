/*
 * Handles numbers as text, so that no run of digits is too long to compare.
 */
#include "digit_run.h"

namespace vantora {

bool isAsciiDigit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view takeDigitRun(std::string_view text, std::size_t& at) {
    while (at < text.size() && text[at] == '0') ++at;
    const std::size_t start = at;
    while (at < text.size() && isAsciiDigit(text[at])) ++at;
    return text.substr(start, at - start);
}

std::strong_ordering compareDigitRuns(std::string_view a, std::string_view b) {
    // Without leading zeros the longer run is the larger number, "10" over "9"; at equal length,
    // text order is number order.
    if (const auto byLength = a.size() <=> b.size(); byLength != 0) return byLength;
    return a.compare(b) <=> 0;
}

} // namespace vantora
