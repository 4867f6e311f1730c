#include "cli/clear_progress_line.h"

#include "views/cache_size_text.h"

#include <algorithm>

namespace vantora {
namespace {

constexpr int kBarWidth = 24;

double clearedFraction(const CleanupProgress& progress) {
    if (progress.totalBytes == 0 || !progress.remainingBytes) return 0.0;
    const double left = static_cast<double>(*progress.remainingBytes) / static_cast<double>(progress.totalBytes);
    return std::clamp(1.0 - left, 0.0, 1.0);
}

} // namespace

std::string clearProgressLine(const CleanupProgress& progress) {
    std::string line = progress.title() + "  ";
    if (progress.phase == CleanupPhase::clearing || progress.phase == CleanupPhase::finishing) {
        const double fraction = clearedFraction(progress);
        const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
        line += "[" + std::string(std::size_t(filled), '#') + std::string(std::size_t(kBarWidth - filled), '-') + "] ";
        line += std::to_string(static_cast<int>(fraction * 100.0)) + "%  ";
        line += CacheSizeText::description(progress.removedBytes) + " removed  " +
                std::to_string(progress.removedFiles) + "/" + std::to_string(progress.totalFiles) + " files";
    } else {
        line += CacheSizeText::description(progress.checkedBytes) + " checked \u00b7 " +
                std::to_string(progress.checkedFiles) + " files";
    }
    return line + "  " + std::to_string(progress.elapsedSeconds) + "s";
}

} // namespace vantora
