#pragma once

#include "inventory/cache_records.h"
#include "inventory/scan_context.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace vantora {

// The counters of one root's sizing by the walk's threads, and its progress reports: the
// calling (worker) thread alone talks to the scan's sink; the helper publishes its counters now
// and then for the worker's reports.
class SizingProgress {
public:
    static constexpr std::size_t kThreads = 2;

    // Reports the root with nothing counted yet.
    SizingProgress(const ScanContext& context, const std::string& root);

    // One regular file, counted by walk thread `thread`.
    void count(std::size_t thread, std::uint64_t bytes);

    // After the walk: the totals, reported once more if the sink has not heard them yet.
    void finish();

    std::uint64_t bytes() const;
    std::int64_t files() const;

private:
    // How many files the helper counts between publications of its counters.
    static constexpr std::int64_t kHelperPublishEvery = 256;

    // A cache line of its own, since each thread writes its counters per file.
    struct alignas(64) Tally {
        std::uint64_t bytes = 0;
        std::int64_t files = 0;
    };

    void report(std::uint64_t bytes, std::int64_t files);

    const ScanContext& context_;
    std::array<Tally, kThreads> tallies_;
    std::atomic<std::uint64_t> helperBytes_ = 0;
    std::atomic<std::int64_t> helperFiles_ = 0;
    CacheScanProgress progress_;
};

} // namespace vantora
