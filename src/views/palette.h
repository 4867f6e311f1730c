#pragma once

#include <optional>
#include <string_view>

namespace vantora {

// An sRGB colour with components from 0 to 1.
struct Rgba {
    double red;
    double green;
    double blue;
    double alpha = 1.0;

    friend bool operator==(const Rgba&, const Rgba&) = default;
};

// The panel's one dark theme.
namespace palette {
inline constexpr Rgba textPrimary{1.0, 1.0, 1.0, 1.0};
inline constexpr Rgba textSecondary{1.0, 1.0, 1.0, 0.6};
inline constexpr Rgba textMuted{1.0, 1.0, 1.0, 0.35};
inline constexpr Rgba dividerColor{1.0, 1.0, 1.0, 0.12};
inline constexpr Rgba pillBg{1.0, 1.0, 1.0, 0.1};
inline constexpr Rgba pillHoverBg{1.0, 1.0, 1.0, 0.18};
inline constexpr Rgba hoverRowBg{1.0, 1.0, 1.0, 0.05};
inline constexpr Rgba strokeColor{0.314, 0.314, 0.314, 1.0};
inline constexpr Rgba successGreen{0.498, 0.82, 0.643, 1.0};
// The keyboard focus, as light as the primary text and a little softer: it must stand out from a
// hovered pill and a highlighted row alike.
inline constexpr Rgba focusRing{1.0, 1.0, 1.0, 0.75};
// The window system's standard grey at opacity 0.3, for a key the segment colours lack.
inline constexpr Rgba missingSegmentGrey{0.5, 0.5, 0.5, 0.3};
// The window system's standard orange, for results with problems.
inline constexpr Rgba warningOrange{1.0, 0.584, 0.0, 1.0};

// The signature colour of an application's short name, or "Shared"; nothing for other keys.
std::optional<Rgba> appSegmentColor(std::string_view key);
// The same, falling back to `missingSegmentGrey`.
Rgba accentColor(std::string_view key);
} // namespace palette

} // namespace vantora
