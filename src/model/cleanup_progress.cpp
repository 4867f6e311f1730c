#include "model/cleanup_progress.h"

#include <array>
#include <utility>

namespace vantora {
namespace {

constexpr std::array<std::pair<CleanupPhase, std::string_view>, 5> kRawValues{{
    {CleanupPhase::idle, "idle"},
    {CleanupPhase::measuring, "measuring"},
    {CleanupPhase::clearing, "clearing"},
    {CleanupPhase::finishing, "finishing"},
    {CleanupPhase::verifying, "verifying"},
}};

} // namespace

std::string_view rawValue(CleanupPhase phase) {
    for (const auto& [candidate, text] : kRawValues)
        if (candidate == phase) return text;
    return {};
}

std::optional<CleanupPhase> cleanupPhaseFromRawValue(std::string_view text) {
    for (const auto& [phase, raw] : kRawValues)
        if (raw == text) return phase;
    return std::nullopt;
}

std::string CleanupProgress::title() const {
    switch (phase) {
    case CleanupPhase::idle: return "";
    case CleanupPhase::measuring: return "Measuring " + targetName + "...";
    case CleanupPhase::clearing: return "Clearing " + targetName + "...";
    case CleanupPhase::finishing: return "Finishing " + targetName + " folders...";
    case CleanupPhase::verifying: return "Checking remaining cache...";
    }
    return "";
}

} // namespace vantora
