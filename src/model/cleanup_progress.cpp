/*
 * Gives each cleanup phase two texts: a fixed word for JSON output and a headline for people,
 * empty while idle.
 */
#include "model/cleanup_progress.h"

namespace vantora {

std::string_view rawValue(CleanupPhase phase) {
    switch (phase) {
    case CleanupPhase::idle: return "idle";
    case CleanupPhase::measuring: return "measuring";
    case CleanupPhase::clearing: return "clearing";
    case CleanupPhase::finishing: return "finishing";
    case CleanupPhase::verifying: return "verifying";
    }
    // Reached only by a value outside the listed phases; without a default label, compilers can
    // warn about an unhandled one.
    return {};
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
