/*
 * Counts files and bytes in one tally per walk thread, without locks. Thread 0 reports while it
 * counts and adds the totals that the helper last published through atomics, so a running report
 * can lag behind the helper. Once the walk is over, finish() sums the tallies themselves and sends
 * a last report if needed.
 */
#include "sizing_progress.h"

#include "platform/saturating_add.h"

namespace vantora {

SizingProgress::SizingProgress(const ScanContext& context, const std::string& root)
    : context_(context), progress_{root} {
    report(0, 0);
}

void SizingProgress::count(std::size_t thread, std::uint64_t bytes) {
    // The index is not checked: thread must be below kThreads.
    Tally& tally = tallies_[thread];
    tally.bytes = saturatingAdd(tally.bytes, bytes);
    tally.files += 1;
    if (thread == 0) {
        if (context_.reportsProgress())
            report(saturatingAdd(tally.bytes, helperBytes_.load(std::memory_order_relaxed)),
                   tally.files + helperFiles_.load(std::memory_order_relaxed));
    } else if (tally.files % kHelperPublishEvery == 0) {
        // The two stores are not one step, so a report may pair new bytes with an older file
        // count.
        helperBytes_.store(tally.bytes, std::memory_order_relaxed);
        helperFiles_.store(tally.files, std::memory_order_relaxed);
    }
}

void SizingProgress::finish() {
    // The helper's last files may not have reached a report yet.
    if (context_.reportsProgress() && (progress_.bytes != bytes() || progress_.files != files()))
        report(bytes(), files());
}

// Reads the tallies without synchronization, so call it only when no thread is counting.
std::uint64_t SizingProgress::bytes() const {
    std::uint64_t bytes = 0;
    for (const Tally& tally : tallies_) bytes = saturatingAdd(bytes, tally.bytes);
    return bytes;
}

std::int64_t SizingProgress::files() const {
    std::int64_t files = 0;
    for (const Tally& tally : tallies_) files += tally.files;
    return files;
}

void SizingProgress::report(std::uint64_t bytes, std::int64_t files) {
    progress_.bytes = bytes; // the root's path is set once: no copy per file
    progress_.files = files;
    context_.reportProgress(progress_);
}

} // namespace vantora
