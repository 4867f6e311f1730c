#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vantora {

enum class CleanupPhase { idle, measuring, clearing, finishing, verifying };

// The phase's name in the command line's JSON progress.
std::string_view rawValue(CleanupPhase phase);

// What a clear is doing, as published to the views.
struct CleanupProgress {
    CleanupPhase phase = CleanupPhase::idle;
    std::string targetName;
    std::string currentPath;
    std::uint64_t totalBytes = 0;
    std::uint64_t removedBytes = 0;
    std::optional<std::uint64_t> remainingBytes;
    std::int64_t totalFiles = 0;
    std::int64_t removedFiles = 0;
    std::int64_t inUseFiles = 0; // left in place because a program held them open
    std::int64_t checkedFiles = 0;
    std::uint64_t checkedBytes = 0;
    std::int64_t elapsedSeconds = 0;

    // The status line's headline for the phase.
    std::string title() const;

    friend bool operator==(const CleanupProgress&, const CleanupProgress&) = default;
};

} // namespace vantora
