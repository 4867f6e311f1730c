/*
 * Builds the progress text from one snapshot, with a bar of fixed width or the checked amounts.
 */
#include "cli/clear_progress_line.h"

#include "views/view_logic.h"

namespace vantora {
namespace {
constexpr int kBarWidth = 24;
}

std::string clearProgressLine(const CleanupProgress& progress) {
    std::string line = progress.title() + "  ";
    if (showsProgressBar(progress)) {
        const double fraction = progressFraction(progress);
        // Adding 0.5 rounds to the nearest cell, while the percentage below is cut: 0.99 gives
        // 24.26, so 24 filled cells, beside "99%".
        const int filled = static_cast<int>(fraction * kBarWidth + 0.5);
        line += '[';
        line.append(std::size_t(filled), '#');
        line.append(std::size_t(kBarWidth - filled), '-');
        line += "] ";
        line += std::to_string(static_cast<int>(fraction * 100.0)) + "%  " + removedBytesText(progress) + "  " +
                removedFilesText(progress);
    } else {
        line += checkedText(progress);
    }
    return line + "  " + elapsedText(progress);
}

} // namespace vantora
