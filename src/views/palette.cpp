/*
 * Finds a segment's colour by its exact, case-sensitive key in a small fixed table. An unknown key
 * gives none from appSegmentColor and grey from accentColor.
 */
#include "views/palette.h"

#include <array>
#include <utility>

namespace vantora::palette {
namespace {

// Named because two entries, "Au" and "Shared", use the same colour.
constexpr Rgba kAudition{0.992, 0.851, 0.357, 1.0};

constexpr std::array<std::pair<std::string_view, Rgba>, 7> kAppSegmentColors{{
    {"Ae", {0.094, 0.435, 0.969, 1.0}},
    {"Pr", {0.953, 0.396, 0.251, 1.0}},
    {"Ps", {0.302, 0.651, 0.949, 1.0}},
    {"Me", successGreen},
    {"Au", kAudition},
    {"Id", {1.0, 0.494, 0.702, 1.0}},
    {"Shared", kAudition},
}};

} // namespace

std::optional<Rgba> appSegmentColor(std::string_view key) {
    for (const auto& [name, colour] : kAppSegmentColors)
        if (name == key) return colour;
    return std::nullopt;
}

Rgba accentColor(std::string_view key) {
    return appSegmentColor(key).value_or(missingSegmentGrey);
}

} // namespace vantora::palette
