#include "directory_size.h"

#include "platform/directory_walk.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

namespace vantora {
namespace {

constexpr std::size_t kThreads = 2;

// What one thread counted and the problems it met; a cache line of its own, since each thread
// writes its counters per file.
struct alignas(64) Tally {
    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    std::vector<WalkProblem> problems;
};

// One sizing of one root by the walk's threads: the calling (worker) thread, which alone talks
// to the scan's progress sink, and a helper, which publishes its counters for the worker's reports.
class Sizing {
public:
    Sizing(const ScanContext& context, const std::string& root) : context_(context), progress_{root} {}

    WalkHandlers handlers() {
        return {[this](const WalkEntry& entry) { return visit(entry); },
                [this](const WalkProblem& problem) {
                    // An entry that vanished while the walk went by is skipped silently; anything
                    // else that could not be measured is reported, so no size is silently short.
                    if (problem.where != WalkFailure::readEntry || problem.error.code != ENOENT)
                        tallies_[problem.thread].problems.push_back(problem);
                }};
    }

    // Whether the sink last heard of exactly these counters, so that the final report is sent
    // only when it adds news.
    bool lastReported(std::uint64_t bytes, std::int64_t files) const {
        return progress_.bytes == bytes && progress_.files == files;
    }
    void report(std::uint64_t bytes, std::int64_t files) {
        progress_.bytes = bytes; // the root's path is set once: no copy per file
        progress_.files = files;
        context_.reportProgress(progress_);
    }

    const std::array<Tally, kThreads>& tallies() const { return tallies_; }

private:
    // How many files the helper counts between publications of its counters.
    static constexpr std::int64_t kHelperPublishEvery = 256;

    WalkDecision visit(const WalkEntry& entry) {
        if (context_.isCancelled()) return WalkDecision::stop;
        if (entry.kind != EntryKind::regularFile) return WalkDecision::proceed;
        Tally& tally = tallies_[entry.thread];
        tally.bytes += entry.size;
        tally.files += 1;
        if (entry.thread == 0) {
            if (context_.reportsProgress())
                report(tally.bytes + helperBytes_.load(std::memory_order_relaxed),
                       tally.files + helperFiles_.load(std::memory_order_relaxed));
        } else if (tally.files % kHelperPublishEvery == 0) {
            helperBytes_.store(tally.bytes, std::memory_order_relaxed);
            helperFiles_.store(tally.files, std::memory_order_relaxed);
        }
        return WalkDecision::proceed;
    }

    const ScanContext& context_;
    std::array<Tally, kThreads> tallies_;
    std::atomic<std::uint64_t> helperBytes_ = 0;
    std::atomic<std::int64_t> helperFiles_ = 0;
    CacheScanProgress progress_;
};

} // namespace

std::uint64_t directorySize(ScanContext& context, const std::string& path) {
    if (context.isCancelled()) return 0;
    const auto root = statNoFollow(path);
    if (!root) return 0; // missing or unreachable: nothing to measure, nothing to warn about
    if (root->kind == EntryKind::symbolicLink) return 0;
    if (root->kind != EntryKind::directory) return root->size;

    Sizing sizing(context, path);
    sizing.report(0, 0);
    walkDirectoryTree(path, sizing.handlers(), kThreads);

    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    for (const Tally& tally : sizing.tallies()) {
        bytes += tally.bytes;
        files += tally.files;
    }
    // The helper's last files may not have reached a report yet.
    if (context.reportsProgress() && !sizing.lastReported(bytes, files)) sizing.report(bytes, files);
    for (const Tally& tally : sizing.tallies()) {
        for (const WalkProblem& problem : tally.problems) {
            if (problem.where == WalkFailure::otherMount)
                context.addWarning(problem.path, "another file system is mounted here; not measured");
            else
                context.addWarning(problem.path, problem.error);
        }
    }
    return bytes;
}

} // namespace vantora
