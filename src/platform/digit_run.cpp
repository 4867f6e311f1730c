/*
 * Orders texts by the value of their digit runs without converting them to integers, so a long run
 * cannot overflow.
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
    // With no leading zeros, the longer run is the larger number: "10" beats "9".
    if (const auto byLength = a.size() <=> b.size(); byLength != 0) return byLength;
    return a.compare(b) <=> 0;
}

std::strong_ordering compareNumerically(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const std::string_view runA = takeDigitRun(a, i);
            const std::string_view runB = takeDigitRun(b, j);
            if (const auto byValue = compareDigitRuns(runA, runB); byValue != 0) return byValue;
            // Both positions are already past their runs, so "007" and "7" count as equal.
            continue;
        }
        const auto byByte = static_cast<unsigned char>(a[i]) <=> static_cast<unsigned char>(b[j]);
        if (byByte != 0) return byByte;
        ++i;
        ++j;
    }
    // One text has ended; the one with bytes left sorts later, "1.2" before "1.2.1".
    return (a.size() - i) <=> (b.size() - j);
}

} // namespace vantora
