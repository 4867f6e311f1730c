#include "directory_size.h"

#include "platform/directory_walk.h"
#include "platform/folder_pool.h"

#include <atomic>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace vantora {
namespace {

// What one thread counted and the problems it met; a cache line of its own, since each thread
// writes its counters per file.
struct alignas(64) Tally {
    std::uint64_t bytes = 0;
    std::int64_t files = 0;
    std::vector<std::pair<std::string, PosixError>> problems;
};

// One sizing of one root by two threads: the calling (worker) thread, which alone talks to the
// scan's progress sink, and a helper, which publishes its counters for the worker's reports.
class Sizing {
public:
    Sizing(const ScanContext& context, const std::string& root) : context_(context), root_(root), progress_{root} {}

    // Runs on the calling thread: the root first, then folders from the pool.
    void runWorker() {
        walk(root_, workerTally_, true);
        while (auto folder = pool_.next({})) walk(*folder, workerTally_, true);
    }

    void runHelper(std::stop_token stop) {
        while (auto folder = pool_.next(stop)) walk(*folder, helperTally_, false);
        publishHelper();
    }

    const Tally& workerTally() const { return workerTally_; }
    const Tally& helperTally() const { return helperTally_; }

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

private:
    // How many files the helper counts between publications of its counters.
    static constexpr std::int64_t kHelperPublishEvery = 256;

    void walk(const std::string& folder, Tally& tally, bool onWorker) {
        walkDirectoryTree(folder, {[&](const WalkEntry& entry) { return visit(entry, tally, onWorker); },
                                   [&](std::string_view path, PosixError error, WalkFailure where) {
                                       // An entry that vanished or cannot be stat'ed is skipped
                                       // silently; folders that cannot be read are reported.
                                       if (where != WalkFailure::readEntry)
                                           tally.problems.emplace_back(std::string(path), error);
                                   }});
    }

    WalkDecision visit(const WalkEntry& entry, Tally& tally, bool onWorker) {
        if (context_.isCancelled()) {
            pool_.close();
            return WalkDecision::stop;
        }
        if (entry.kind == EntryKind::directory && pool_.someoneWaits()) {
            pool_.handOver(std::string(entry.path));
            return WalkDecision::skipContents;
        }
        if (entry.kind != EntryKind::regularFile) return WalkDecision::proceed;
        tally.bytes += entry.size;
        tally.files += 1;
        if (onWorker) {
            if (context_.reportsProgress())
                report(tally.bytes + helperBytes_.load(std::memory_order_relaxed),
                       tally.files + helperFiles_.load(std::memory_order_relaxed));
        } else if (tally.files % kHelperPublishEvery == 0) {
            publishHelper();
        }
        return WalkDecision::proceed;
    }

    void publishHelper() {
        helperBytes_.store(helperTally_.bytes, std::memory_order_relaxed);
        helperFiles_.store(helperTally_.files, std::memory_order_relaxed);
    }

    const ScanContext& context_;
    const std::string& root_;
    FolderPool<std::string> pool_;
    Tally workerTally_;
    Tally helperTally_;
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
    {
        // The helper is joined when this block ends, also if the worker's part throws: the
        // jthread asks it to stop, which wakes it from waiting for a folder.
        std::jthread helper([&sizing](std::stop_token stop) { sizing.runHelper(std::move(stop)); });
        sizing.runWorker();
    }

    const Tally& worker = sizing.workerTally();
    const Tally& helper = sizing.helperTally();
    const std::uint64_t bytes = worker.bytes + helper.bytes;
    const std::int64_t files = worker.files + helper.files;
    // The helper's last files may not have reached a report yet.
    if (context.reportsProgress() && !sizing.lastReported(bytes, files)) sizing.report(bytes, files);
    for (const Tally* tally : {&worker, &helper}) {
        for (const auto& [problemPath, error] : tally->problems) context.addWarning(problemPath, error);
    }
    return bytes;
}

} // namespace vantora
