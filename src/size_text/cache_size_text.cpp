#include "size_text/cache_size_text.h"

#include <charconv>
#include <limits>
#include <system_error>

namespace vantora {
namespace {

constexpr std::uint64_t kKB = 1024;
constexpr std::uint64_t kMB = kKB * 1024;
constexpr std::uint64_t kGB = kMB * 1024;
// Sums of sizes stop at the largest count rather than wrap, so that count means "this much or more".
constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint64_t>::max();

struct Range {
    std::uint64_t divisor;
    int decimals;
    const char* unit;
};

// Chosen on the exact count, so a rounded value never moves into the next unit.
Range rangeOf(std::uint64_t bytes) {
    if (bytes >= kGB) return {kGB, 2, "GB"};
    if (bytes >= kMB) return {kMB, 1, "MB"};
    if (bytes < kKB) return {1, 0, "B"};
    return {kKB, 1, "KB"};
}

} // namespace

std::string CacheSizeText::number(std::uint64_t bytes) {
    const Range range = rangeOf(bytes);
    if (range.decimals == 0) return std::to_string(bytes);
    // to_chars is locale-independent and rounds like printf's %.Nf.
    char buffer[64];
    const double value = static_cast<double>(bytes) / static_cast<double>(range.divisor);
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, range.decimals);
    const std::string number(buffer, result.ptr);
    return bytes == kSaturated ? "\u2265 " + number : number;
}

std::string CacheSizeText::unit(std::uint64_t bytes) {
    return rangeOf(bytes).unit;
}

std::string CacheSizeText::description(std::uint64_t bytes) {
    return number(bytes) + " " + unit(bytes);
}

} // namespace vantora
